#pragma once
// The grown-up gate: "Ask a grown-up: tap 7 + 5" with three large answers in random order,
// new numbers each time. It stands before anything that leaves the game (a share, an ad's
// address): a child too young to add cannot pass it alone, an adult hardly notices it. A
// right answer runs what was asked for; a wrong one, or the close button, goes back to
// whatever was open below with nothing done. Lives in the additive scene "GrownUpGate".
#include <array>
#include <functional>
#include <string>

#include "platform/object/Component.h"

namespace sky {

class GrownUpGate final : public ComponentOf<GrownUpGate> {
public:
    // Whether the ads' addresses wait behind the gate (the configuration's
    // "grownUpGateBeforeLinks"); a share always does.
    static bool beforeLinks;

    // Opens the gate over the current scenes; `passed` runs once, after a right answer. Asked
    // again while one is open (or opening), it does nothing.
    static void Ask(Engine& e, std::function<void()> passed);
    // An ad's way out: through the gate when beforeLinks, else at once; `open` runs only while
    // `owner`, the ad's object, is still there.
    static void BeforeLink(Engine& e, ObjectHandle owner, std::function<void()> open);
    // The gate on screen, if any.
    static GrownUpGate* Open(Engine& e);

    ObjectHandle question;                // carries the UIText of the question
    std::array<ObjectHandle, 3> answers;  // GateAnswer0..2, each with a UIText of its number
    ObjectHandle eventSystem;             // the gate scene's own UIEventSystem
    std::string questionText;
    int rightAnswer = 0;                  // which of answers holds the sum

    void start() override;
    void Answer(int index);
    void CloseGate();

    void remapRefs(const RefRemap& remap) override {
        remap(question);
        for (auto& a : answers) remap(a);
        remap(eventSystem);
    }

private:
    void close();
    friend struct GameStaticsTestAccess;
    static std::function<void()> passed_;
    static bool opening_;
};

}  // namespace sky
