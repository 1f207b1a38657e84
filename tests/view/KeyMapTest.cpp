/*
 * Checks KeyMap, a table from key code to command over 0..Size, with Unhandled for keys it does
 * not take. load fills it from the "Keys" section, using a comma list of codes under "List" and
 * one value per listed code, on top of built-in defaults. save writes the same layout back. lookup
 * turns arrow keys with the screen rotation, and setHotKeyWindow registers the mapped hardware
 * buttons with a HotKeyTarget.
 */
#include "view/KeyMap.h"

#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace zelbo {
namespace {

using namespace std::string_view_literals;

// Section the key list and the per-code values are stored under.
constexpr std::string_view Keys = "Keys";

// Walks every code below Size and keeps the handled ones, so two maps compare as plain
// code-to-command tables.
std::map<int, int> handledKeys(const KeyMap& map)
{
    std::map<int, int> handled;
    for (int code = 0; code < KeyMap::Size; ++code) {
        if (map.entry(code) != KeyMap::Unhandled)
            handled[code] = map.entry(code);
    }
    return handled;
}

// Mirrors registrations in a set, so held is exactly the codes registered and not yet released.
class RecordingTarget final : public HotKeyTarget {
public:
    void registerHotKey(int code) override { held.insert(code); }
    void unregisterHotKey(int code) override { held.erase(code); }
    std::set<int> held;
};

TEST(KeyMapTest, WithoutStoredKeysHoldsExactlyTheDefaults)
{
    MemorySettingsStore store;
    KeyMap map;
    map.load(store);
    // Ten defaults; several codes share a command, for example 40, 32 and 34 all map to 113.
    std::map<int, int> expected { { 37, 116 }, { 38, 112 }, { 39, 115 }, { 40, 113 }, { 13, 32771 }, { 32, 113 },
        { 33, 112 }, { 34, 113 }, { 36, 116 }, { 35, 115 } };
    EXPECT_EQ(handledKeys(map), expected);

    RecordingTarget target;
    map.setHotKeyWindow(&target);
    // None of the default codes is a button, so attaching a window registers nothing.
    EXPECT_TRUE(target.held.empty());
}

TEST(KeyMapTest, MalformedAndOutOfRangePiecesOfTheListAreSkipped)
{
    MemorySettingsStore store;
    // Of these pieces only 193 survives: 300 is out of range, "abc" and the empty piece do not
    // parse, "19x" is malformed, and 0 is refused even with a value stored under "0". The defaults
    // stay, so there is one extra entry.
    store.writeString(Keys, "List", "193,300,abc,,0,19x");
    for (auto name : { "193"sv, "300"sv, "0"sv, "19x"sv })
        store.writeInt(Keys, name, 113);
    KeyMap map;
    map.load(store);
    auto handled = handledKeys(map);
    EXPECT_EQ(handled.size(), DefaultKeys.size() + 1);
    EXPECT_EQ(map.entry(193), 113);
    EXPECT_EQ(map.entry(0), KeyMap::Unhandled);
}

TEST(KeyMapTest, ListedKeyWithoutValueBecomesUnhandledEvenWithADefault)
{
    MemorySettingsStore store;
    // Once a list exists it decides: 37 is listed but has no value, so its default is dropped,
    // while 38's stored 0 is a real binding.
    store.writeString(Keys, "List", "37,38");
    store.writeInt(Keys, "38", 0);
    KeyMap map;
    map.load(store);
    EXPECT_EQ(map.entry(37), KeyMap::Unhandled);
    EXPECT_EQ(map.entry(38), 0);
    EXPECT_EQ(map.lookup(38, 0), 0); // claimed but doing nothing is still handled
    EXPECT_EQ(map.lookup(37, 0), std::nullopt);
}

TEST(KeyMapTest, SaveListsHandledKeysAndLoadRestoresThem)
{
    MemorySettingsStore store;
    KeyMap map;
    map.load(store);
    map.setEntry(0xC3, 111);
    map.setEntry(37, 0);
    // Codes are listed in ascending order; 37 stays listed with command 0, and 0xC3 appears as
    // 195.
    map.save(store);
    EXPECT_EQ(store.getString(Keys, "List", ""), "13,32,33,34,35,36,37,38,39,40,195");
    EXPECT_EQ(store.getInt(Keys, "195", -1), 111);

    KeyMap again;
    again.load(store);
    EXPECT_EQ(handledKeys(again), handledKeys(map));

    // A key released later keeps its old value in the store but is not listed.
    again.setEntry(0xC3, KeyMap::Unhandled);
    // The list now omits 195 while its value stays behind, so the next load ignores it.
    again.save(store);
    EXPECT_EQ(store.getInt(Keys, "195", -1), 111);
    KeyMap third;
    third.load(store);
    EXPECT_EQ(third.entry(0xC3), KeyMap::Unhandled);
}

TEST(KeyMapTest, ArrowKeysTurnWithTheScreen)
{
    MemorySettingsStore store;
    KeyMap map;
    map.load(store);
    // Distinct commands per arrow make the turn visible.
    const int left = 1001, up = 1002, right = 1003, down = 1004;
    map.setEntry(37, left);
    map.setEntry(38, up);
    map.setEntry(39, right);
    map.setEntry(40, down);
    struct Case {
        int rotation;
        int code;
        int expected;
    };
    // Each 900 of rotation turns the arrows one step: at 900, Left runs Up's command, Up runs
    // Right's, Right runs Down's and Down runs Left's; 1800 and 2700 take two and three steps. 450
    // is no orientation and turns nothing, and non-arrow codes never turn.
    const Case cases[] = {
        { 0, 37, left },
        { 900, 37, up },
        { 900, 38, right },
        { 900, 39, down },
        { 900, 40, left },
        { 1800, 37, right },
        { 1800, 38, down },
        { 2700, 37, down },
        { 2700, 40, right },
        { 450, 37, left }, // not an orientation: no turn
        { 900, 13, 32771 }, // only arrows turn
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.lookup(c.code, c.rotation), c.expected) << c.rotation << " " << c.code;

    map.setEntry(38, KeyMap::Unhandled);
    EXPECT_EQ(map.lookup(37, 900), std::nullopt); // the turned-to arrow is unhandled
    EXPECT_EQ(map.lookup(38, 2700), std::nullopt); // the pressed arrow itself is unhandled
    // Codes outside 0..Size-1, negative ones included, give no command.
    EXPECT_EQ(map.lookup(256, 0), std::nullopt);
    EXPECT_EQ(map.lookup(-5, 0), std::nullopt);
}

TEST(KeyMapTest, ActionIndexes)
{
    // The test pins 113 to index 2, and both 0 and 32822 to index 16.
    EXPECT_EQ(actionIndexOf(113), 2);
    EXPECT_EQ(actionIndexOf(0), 16);
    EXPECT_EQ(actionIndexOf(32822), 16);
}

TEST(KeyMapTest, HotKeyWindowHoldsTheMappedButtonsOnly)
{
    MemorySettingsStore store;
    KeyMap map;
    map.load(store);
    // Buttons are registered whatever their command, 0 included; 0x41 is mapped but is never
    // registered.
    map.setEntry(0xC1, 113);
    map.setEntry(0xC5, 0);
    map.setEntry(0x41, 113); // a letter is a key, not a button
    RecordingTarget first;
    RecordingTarget second;
    map.setHotKeyWindow(&first);
    EXPECT_EQ(first.held, (std::set<int> { 0xC1, 0xC5 }));
    // Moving to a new window releases every hot key on the old one and registers the same set on
    // the new one.
    map.setHotKeyWindow(&second);
    EXPECT_TRUE(first.held.empty());
    EXPECT_EQ(second.held, (std::set<int> { 0xC1, 0xC5 }));
    map.setHotKeyWindow(nullptr);
    EXPECT_TRUE(second.held.empty());
    EXPECT_EQ(map.hotKeyWindow(), nullptr);
}

}
}
