// Digit rows, life icons and the game-over panel.
#include <gtest/gtest.h>

#include "game/DigitRow.h"
#include "game/GameOverScript.h"
#include "game/LivesDisplayScript.h"
#include "support/CaseName.h"
#include "game/GameTest.h"

namespace sky::test {
namespace {

// Builds slots and digit pictures without the play scene and turns a row back into text, so
// expectations can be written as short strings.
class Rows : public EngineTest {
protected:
    Rows() {
        for (int d = 0; d < 10; ++d) {
            std::string name = "d";
            name += std::to_string(d);  // not "d" + ...: GCC 12 warns wrongly about that form
            digits.push_back(engine->sprites().add({name, "", 10, 10, 10, false}));
        }
    }
    // Makes n slots that all show an 8. A slot the code under test forgets to clear then appears
    // as a digit in the result.
    std::vector<ObjectHandle> row(int n) {
        std::vector<ObjectHandle> out;
        for (int i = 0; i < n; ++i) {
            ObjectHandle h = engine->createObject("slot");
            engine->add<SpriteRenderer>(h).sprite = digits[8];  // something to clear
            out.push_back(h);
        }
        return out;
    }
    // Drops the leading "d" of each sprite name and writes "_" for an empty slot, so 42 at the
    // left of four slots reads "42__".
    std::string shown(const std::vector<ObjectHandle>& r) {
        std::string s;
        for (ObjectHandle h : r) {
            Sprite sp = engine->spriteRenderer(h)->sprite;
            s += sp ? engine->sprites().info(sp).name.substr(1) : "_";
        }
        return s;
    }
    // The index is the digit itself, the order in which showDigits is given the pictures.
    std::vector<Sprite> digits;
};

struct RowCase {
    const char* name;
    int number;
    int slots;
    const char* left;
    const char* right;
};

class DigitRows : public Rows, public ::testing::WithParamInterface<RowCase> {};

// The right-aligned call reuses the slots as the left-aligned one left them. For 42 the row goes
// from "42__" to "__42", so old digits have to be cleared too.
TEST_P(DigitRows, ShowTheMostSignificantDigitsAndClearBlankSlots) {
    const auto c = GetParam();
    auto r = row(c.slots);
    showDigits(*engine, r, digits, c.number, DigitAlign::Left);
    EXPECT_EQ(shown(r), c.left);
    showDigits(*engine, r, digits, c.number, DigitAlign::Right);
    EXPECT_EQ(shown(r), c.right);
}

// Zero still shows one digit. A number too long for the row loses its last digits, so 123456 in
// five slots reads 12345 under both alignments.
INSTANTIATE_TEST_SUITE_P(Table, DigitRows,
                         ::testing::Values(RowCase{"Zero", 0, 5, "0____", "____0"}, RowCase{"TwoDigits", 42, 4, "42__", "__42"},
                                           RowCase{"FillsTheRow", 1234, 4, "1234", "1234"},
                                           RowCase{"MoreDigitsThanSlots", 123456, 5, "12345", "12345"},
                                           RowCase{"NoSlots", 7, 0, "", ""}),
                         CaseName());

struct LivesCase {
    const char* name;
    int lives;
    const char* icons;  // + remaining, - finished
};

class LifeIcons : public Rows, public ::testing::WithParamInterface<LivesCase> {};

// Digit 1 stands for a remaining life and digit 0 for a finished one. With one life shown() gives
// "100", which the loop turns into "+--".
TEST_P(LifeIcons, TheFirstLivesIconsShowARemainingLife) {
    const auto c = GetParam();
    ObjectHandle h = engine->createObject("Lives");
    auto& d = engine->add<LivesDisplayScript>(h);
    d.lifeRemainingSprite = digits[1];
    d.lifeFinishedSprite = digits[0];
    d.renderers = row(3);
    d.SetLives(c.lives);
    std::string s = shown(d.renderers);
    for (char& ch : s) ch = ch == '1' ? '+' : '-';
    EXPECT_EQ(s, c.icons);
}

// Counts outside the row are clamped by what can be shown: 5 lives fill the three icons, and -1
// looks the same as 0.
INSTANTIATE_TEST_SUITE_P(Table, LifeIcons,
                         ::testing::Values(LivesCase{"Three", 3, "+++"}, LivesCase{"One", 1, "+--"}, LivesCase{"None", 0, "---"},
                                           LivesCase{"MoreThanIcons", 5, "+++"}, LivesCase{"BelowZero", -1, "---"}),
                         CaseName());

TEST_F(PlayScene, TheScoreDisplayFollowsTheScoreAndThePanelShowsTheEnd) {
    // A best of 12, set before loading, is low enough for the 25 points below to beat it.
    engine->settings().setInt("MaxScore", 12);
    load();
    dismissOverlay();
    ObjectHandle score = engine->findWithTag("scoreDisplay");
    auto digitName = [&](ObjectHandle slot) {
        Sprite s = engine->spriteRenderer(slot)->sprite;
        return s ? engine->sprites().info(s).name : std::string("blank");
    };
    auto& slots = engine->object(score)->transform.children;
    // The score display fills from the left: 0 is in the first slot with a blank after it, and 25
    // takes the first two.
    EXPECT_EQ(digitName(slots[0]), "digit_0");
    EXPECT_EQ(digitName(slots[1]), "blank");
    spawner->AddScore(25);
    EXPECT_EQ(digitName(slots[0]), "digit_2");
    EXPECT_EQ(digitName(slots[1]), "digit_5");
    spawner->AddLives(-3);
    // The panel is only scheduled when the last life goes, so frames must run before it can be
    // found.
    frames(2);
    ObjectHandle panel = engine->find("GameOverPanel");
    ASSERT_TRUE(panel);
    auto* over = engine->component<GameOverScript>(panel);
    // Stops the test here if the row is shorter than five, before the indexes below are used.
    ASSERT_EQ(over->currentScoreRenderers.size(), 5u);
    // The panel's rows are aligned right, so in five slots the digits of 25 are at 3 and 4, and
    // slot 0 stays blank.
    EXPECT_EQ(digitName(over->currentScoreRenderers[3]), "digit_2");
    EXPECT_EQ(digitName(over->currentScoreRenderers[4]), "digit_5");
    EXPECT_EQ(digitName(over->highScoreRenderers[4]), "digit_5") << "a new best shows in both rows";
    EXPECT_EQ(digitName(over->highScoreRenderers[0]), "blank");
}

}  // namespace
}  // namespace sky::test
