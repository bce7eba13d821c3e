// The analytics file: one JSON object a line, written off the frame, nothing lost at quit; the
// same with a writing thread (the desktop) and without (the browser).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/analytics/JsonLinesAnalytics.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

// Each line is parsed on its own, and parse() throws on anything but one whole JSON value, so an
// entry split over two lines fails the test. A missing file gives an empty list.
std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class Analytics : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    // Must stay in step with the folder make() hands to the logger.
    std::filesystem::path file() const { return dir / "data" / JsonLinesAnalytics::kFileName; }
    std::vector<std::string> errors;
    std::unique_ptr<JsonLinesAnalytics> make() {
        // No fixed clock goes in, so a test can check only the shape of the time. The last
        // argument is the suite's bool, which picks a run with or without the writing thread.
        return std::make_unique<JsonLinesAnalytics>(
            dir / "data", [this](const std::string& e) { errors.push_back(e); }, JsonLinesAnalytics::Now{}, GetParam());
    }
};

TEST_P(Analytics, EachEventIsOneLineWithEventParameterValueAndTime) {
    auto a = make();
    a->logEvent("join_group", "group_id", "Easy Level Selected - Level 1");
    a->logEvent("join_group", "group_id", "say \"hi\"\n");
    // Destroying the logger has to finish the writing, because the file is read straight after.
    a.reset();
    auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "join_group");
    EXPECT_EQ(lines[0]["parameter"], "group_id");
    EXPECT_EQ(lines[0]["value"], "Easy Level Selected - Level 1");
    EXPECT_EQ(lines[1]["value"], "say \"hi\"\n") << "quotes and newlines stay inside one line";
    // Counting the keys catches an extra field, which the lookups by name would miss.
    std::vector<std::string> keys;
    for (auto& [k, v] : lines[0].items()) keys.push_back(k);
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0]["time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4})")))
        << lines[0]["time"];
    EXPECT_TRUE(errors.empty());
}

TEST_P(Analytics, NothingIsWrittenBeforeTheFirstEventAndLaterRunsAppend) {
    make().reset();
    EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "a run without a menu choice leaves no file";
    for (int run = 0; run < 2; ++run) {
        // Destroyed at the end of each pass, so the second run finds a file that already holds a
        // line. Truncating on open would leave one line, not two.
        auto a = make();
        a->logEvent("join_group", "group_id", "run " + std::to_string(run));
    }
    auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["value"], "run 1");
}

TEST_P(Analytics, EveryLineLoggedBeforeQuitIsOnDisk) {
    auto owned = make();
    // Ownership moves to the engine below; this pointer is only for logging through the same
    // object.
    JsonLinesAnalytics* a = owned.get();
    engine->setAnalytics(std::move(owned));
    for (int i = 0; i < 2000; ++i) a->logEvent("join_group", "group_id", std::to_string(i));
    engine->applicationQuit();  // the logger is still alive: the quit step itself waits for the writer
    auto lines = readLines(file());
    ASSERT_EQ(lines.size(), 2000u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(lines[size_t(i)]["value"], std::to_string(i)) << "in order";
}

TEST_P(Analytics, AFileThatCannotBeWrittenIsReportedAndTheGameGoesOn) {
    std::filesystem::create_directories(file());  // a folder where the file should be
    auto a = make();
    a->logEvent("join_group", "group_id", "lost");
    // With a writing thread the error is raised off this one, so flush() must wait for the batch
    // before errors is read.
    a->flush();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be written"), std::string::npos) << errors[0];
    a->logEvent("join_group", "group_id", "lost too");
    a->flush();
    EXPECT_EQ(errors.size(), 2u) << "each batch tries again";
}

// The names end up as the suffix of each test, ownThread for true and noThread for false.
INSTANTIATE_TEST_SUITE_P(Threads, Analytics, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "ownThread" : "noThread"; });

}  // namespace
}  // namespace sky::test
