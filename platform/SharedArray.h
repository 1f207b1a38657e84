#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace zelbo {

// A reference-counted array of fixed length. The elements are preceded in the
// same allocation by a 32-bit reference count that starts at 1; copies share the
// block, and the last release frees it. The element count is what was
// allocated, which may exceed what a user has filled (a paragraph's `length`).
// Everything runs on the user-interface thread, so the count is not atomic.
template<typename T>
class SharedArray {
    static_assert(std::is_trivially_copyable_v<T>, "SharedArray holds plain records only");

public:
    SharedArray() = default;

    // Allocates `count` zero-filled elements. Out of memory throws std::bad_alloc.
    explicit SharedArray(std::size_t count)
    {
        if (count == 0)
            return;
        void* block = ::operator new(HeaderSize + count * sizeof(T));
        *static_cast<std::uint32_t*>(block) = 1;
        m_data = reinterpret_cast<T*>(static_cast<unsigned char*>(block) + HeaderSize);
        std::memset(static_cast<void*>(m_data), 0, count * sizeof(T));
        m_count = static_cast<std::uint32_t>(count);
    }

    static SharedArray copyOf(std::span<const T> elements)
    {
        SharedArray array(elements.size());
        if (!elements.empty())
            std::memcpy(static_cast<void*>(array.m_data), elements.data(), elements.size_bytes());
        return array;
    }

    SharedArray(const SharedArray& other)
        : m_data(other.m_data)
        , m_count(other.m_count)
    {
        if (m_data)
            ++refCount();
    }

    SharedArray(SharedArray&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_count(std::exchange(other.m_count, 0))
    {
    }

    SharedArray& operator=(const SharedArray& other)
    {
        SharedArray copy(other);
        swap(copy);
        return *this;
    }

    SharedArray& operator=(SharedArray&& other) noexcept
    {
        SharedArray moved(std::move(other));
        swap(moved);
        return *this;
    }

    ~SharedArray() { release(); }

    void swap(SharedArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
    }

    // Drops this reference; the array becomes empty.
    void release()
    {
        if (m_data && --refCount() == 0)
            ::operator delete(reinterpret_cast<unsigned char*>(m_data) - HeaderSize);
        m_data = nullptr;
        m_count = 0;
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    explicit operator bool() const { return m_data != nullptr; }

    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    std::span<T> span() { return { m_data, m_count }; }
    std::span<const T> span() const { return { m_data, m_count }; }

    // Number of SharedArrays sharing this block; 0 for an empty array.
    std::uint32_t useCount() const { return m_data ? refCount() : 0; }

private:
    // Keeps the elements aligned for any record type.
    static constexpr std::size_t HeaderSize = alignof(std::max_align_t);

    std::uint32_t& refCount() const
    {
        return *reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(m_data) - HeaderSize);
    }

    T* m_data { nullptr };
    std::uint32_t m_count { 0 };
};

}
