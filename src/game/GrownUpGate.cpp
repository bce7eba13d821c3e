#include "game/GrownUpGate.h"

#include <utility>

#include "platform/Engine.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIText.h"

namespace sky {

bool GrownUpGate::beforeLinks = true;
std::function<void()> GrownUpGate::passed_;
bool GrownUpGate::opening_ = false;

void GrownUpGate::Ask(Engine& e, std::function<void()> passed) {
    if (opening_ || Open(e)) return;
    passed_ = std::move(passed);
    opening_ = true;
    e.loadScene("GrownUpGate", LoadMode::Additive);
}

void GrownUpGate::BeforeLink(Engine& e, ObjectHandle owner, std::function<void()> open) {
    auto guarded = [&e, owner, open = std::move(open)] {
        if (e.alive(owner)) open();
    };
    if (beforeLinks) Ask(e, guarded);
    else guarded();
}

GrownUpGate* GrownUpGate::Open(Engine& e) { return e.component<GrownUpGate>(e.find("GrownUpGate")); }

void GrownUpGate::start() {
    Engine& e = engine();
    opening_ = false;
    // Two numbers from 3 to 9: a sum past ten is beyond a small child, and one line of sums an
    // adult does without thinking. The wrong answers stand close by, so the sum has to be done.
    Random& r = e.random();
    const int a = r.range(3, 10), b = r.range(3, 10), sum = a + b;
    std::array<int, 6> near{sum - 3, sum - 2, sum - 1, sum + 1, sum + 2, sum + 3};
    const int first = r.range(0, 6);
    int second = r.range(0, 5);
    if (second >= first) ++second;
    rightAnswer = r.range(0, 3);
    std::array<int, 3> shown{};
    for (int i = 0, wrong = 0; i < 3; ++i) shown[size_t(i)] = i == rightAnswer ? sum : near[size_t(wrong++ ? second : first)];
    questionText = "Ask a grown-up: tap " + std::to_string(a) + " + " + std::to_string(b);
    if (auto* t = e.component<UIText>(question)) t->text = questionText;
    for (size_t i = 0; i < answers.size(); ++i)
        if (auto* t = e.component<UIText>(answers[i])) t->text = std::to_string(shown[i]);
    UIEventSystem::keepOne(e, eventSystem);
}

// The gate's scene goes with it, so the list of loaded scenes does not grow with every ask.
void GrownUpGate::close() {
    engine().destroy(object());
    engine().unloadScene("GrownUpGate");
}

void GrownUpGate::Answer(int index) {
    close();
    std::function<void()> passed = std::exchange(passed_, {});
    if (index == rightAnswer && passed) passed();
}

void GrownUpGate::CloseGate() {
    close();
    passed_ = {};
}

}  // namespace sky
