/*
 * Checks the button editor over a KeyMap loaded from an in-memory settings store. It covers which
 * keys are listed, how keys are grabbed and released, how actions are bound, and how cancel
 * reloads the stored bindings while confirm writes them back. Each fixture first loads the map
 * from an empty store, so the handled keys start as Defaults. A fake hot-key window records which
 * codes the map registers with it, so tests can see what reaches the window.
 */
#include "view/ButtonsEdit.h"

#include "view/KeyMap.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zelbo {
namespace {

// Receives hot-key registrations from the map; the set holds exactly the codes currently
// registered, so a test can compare it with what the window should hold.
class HeldButtons final : public HotKeyTarget {
public:
    void registerHotKey(int code) override { held.insert(code); }
    void unregisterHotKey(int code) override { held.erase(code); }
    std::set<int> held;
};

// The keys handled when the store holds no list, in the order handledKeys reports them; keys from
// a stored list follow after these.
const std::vector<int> Defaults { 13, 32, 33, 34, 35, 36, 37, 38, 39, 40 };

class ButtonsEditTest : public ::testing::Test {
protected:
    ButtonsEditTest() { keys.load(store); }

    MemorySettingsStore store;
    KeyMap keys;
    // Refers to keys, which is built first because it is declared first; the load in the
    // constructor body runs only after both members exist.
    ButtonsEdit edit { keys };
};

TEST_F(ButtonsEditTest, ListShowsTheHandledKeysOfAStoredListWithMalformedPieces)
{
    // Of the five pieces only 193 is kept: 300, the text, the empty piece and 0 are all dropped,
    // even though each of them has a stored binding.
    store.writeString("Keys", "List", "193,300,abc,,0");
    for (const char* name : { "193", "300", "0", "abc" })
        store.writeInt("Keys", name, 113);
    keys.load(store);
    std::vector<int> expected = Defaults;
    expected.push_back(193);
    EXPECT_EQ(edit.handledKeys(), expected);
    EXPECT_EQ(edit.actionOf(193), 2); // "Page forward"
    EXPECT_EQ(edit.actionOf(13), 6); // "Toggle fullscreen"
}

TEST_F(ButtonsEditTest, AGrabbedKeyIsBoundToNoneAndCanBeReleasedAgain)
{
    HeldButtons window;
    keys.setHotKeyWindow(&window);
    struct Case {
        const char* what;
        int code;
        bool grabbed;
    };
    // Only the first three codes are new and inside the map; a listed key, a second grab of the
    // same button, -1, 0 and 256 are all refused.
    const Case cases[] = {
        { "a device button", 0xC3, true },
        { "a letter", 0x41, true },
        { "F5", 0x74, true },
        { "a key already listed", 37, false },
        { "the same button again", 0xC3, false },
        { "no code", -1, false },
        { "code 0", 0, false },
        { "beyond the map", 256, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit.grab(c.code), c.grabbed) << c.what;
        if (c.grabbed) {
            EXPECT_EQ(keys.entry(c.code), 0) << c.what;
            EXPECT_EQ(edit.actionOf(c.code), 16) << c.what; // "None"
            // A grabbed key holds 0 in its raw entry, reports the "None" action and looks up to 0,
            // so pressing it is claimed but runs nothing.
            EXPECT_EQ(keys.lookup(c.code, 0), 0) << c.what; // claimed, does nothing
        }
    }
    // Only the device button goes to the window that holds the buttons.
    EXPECT_EQ(window.held, std::set<int> { 0xC3 });

    EXPECT_TRUE(edit.release(0x41));
    EXPECT_TRUE(edit.release(0xC3));
    // A released key goes back to Unhandled, and releasing it a second time reports false.
    EXPECT_EQ(keys.entry(0x41), KeyMap::Unhandled);
    EXPECT_EQ(window.held, std::set<int> {});
    EXPECT_FALSE(edit.release(0x41));
    keys.setHotKeyWindow(nullptr);
}

TEST_F(ButtonsEditTest, NamedKeysCanBeReboundButNotReleased)
{
    // Keys of the default list refuse release, and their entry keeps the value 116.
    EXPECT_FALSE(edit.canRelease(37));
    EXPECT_FALSE(edit.release(37));
    EXPECT_EQ(keys.entry(37), 116);

    // Binding "None" stores 0 but keeps the key in handledKeys, unlike release, which removes it.
    edit.bind(37, 16); // "None": still listed, does nothing
    EXPECT_EQ(keys.entry(37), 0);
    EXPECT_EQ(edit.handledKeys(), Defaults);
    edit.bind(37, 12);
    EXPECT_EQ(keys.entry(37), 57665); // "Exit"

    // An action index past the last one, and a key that is not handled, both leave every entry
    // unchanged.
    edit.bind(37, 17); // no such action
    edit.bind(0x41, 2); // not handled
    EXPECT_EQ(keys.entry(37), 57665);
    EXPECT_EQ(keys.entry(0x41), KeyMap::Unhandled);
}

TEST_F(ButtonsEditTest, CancelRestoresTheStoredBindingsAndOkStoresThem)
{
    HeldButtons window;
    store.writeString("Keys", "List", "193");
    store.writeInt("Keys", "193", 113);
    keys.load(store);
    keys.setHotKeyWindow(&window);
    ASSERT_EQ(window.held, std::set<int> { 193 });

    // Three kinds of change: rebinding a default key, releasing a stored key and grabbing a new
    // button. Cancel must undo all three and leave the window holding 193 again.
    edit.bind(40, 0);
    edit.release(193);
    edit.grab(0xC5);
    EXPECT_EQ(window.held, std::set<int> { 0xC5 });
    edit.cancel(store);
    EXPECT_EQ(keys.entry(40), 113);
    EXPECT_EQ(keys.entry(193), 113);
    EXPECT_EQ(keys.entry(0xC5), KeyMap::Unhandled);
    EXPECT_EQ(keys.hotKeyWindow(), &window);
    EXPECT_EQ(window.held, std::set<int> { 193 });

    edit.bind(40, 9);
    edit.grab(0x41);
    // Confirm writes to the store; a fresh KeyMap loaded from it shows that the rebinding, the
    // grab and the untouched stored key all persisted.
    edit.confirm(store);
    KeyMap reloaded;
    reloaded.load(store);
    EXPECT_EQ(reloaded.entry(40), 32797);
    EXPECT_EQ(reloaded.entry(0x41), 0);
    EXPECT_EQ(reloaded.entry(193), 113);
    keys.setHotKeyWindow(nullptr);
}

}
}
