/*
 * Runs the ad client against a local HTTP server and a real data folder, and checks what it leaves
 * in the log, the folder, the settings and the ad queues. A download test sets the server's answer
 * first, then makes a client, whose start sends the request, and runs frames until download and
 * install are over. The later groups do without the server and call the queues, the refresh event
 * and the picture functions directly. The queues, the current ads and the service settings are
 * static, so the base fixture resets them around each test.
 */
#include "ads/crosspromo/ZebAdsClient.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ads/crosspromo/CrossPromoTest.h"
#include "app/Files.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/storage/DataFiles.h"
#include "platform/storage/Settings.h"
#include "platform/time/LocalTime.h"
#include "support/TestHttpServer.h"
#include "support/ZipMaker.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Compared whole with what the server recorded, so a change in the path, the order of the
// parameters or the id shows up.
constexpr const char* kRequest = "GET /ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id=skypop HTTP/1.1";

class ZebAdsClientTest : public CrossPromoTest {
protected:
    // The base constructor has just reset the service settings, so the address has to be set here,
    // before a client starts. The plain scene brings no client of its own that could send a
    // request the test doesn't expect.
    ZebAdsClientTest() {
        ZebAdsClient::service.baseUrl = server.baseUrl();
        engine->loadSceneNow("Plain");
    }
    // A client created with its scene object, as a scene would make it.
    ZebAdsClient& makeClient() {
        ZebAdsClient& c = engine->add<ZebAdsClient>(engine->createObject("ZebAdsClient"));
        // The id is set between adding the component and running its start, because the start
        // already sends the request with it.
        c.ZebAdsAppId = "skypop";
        engine->flushStarts();
        return c;
    }
    // Frames until the download is handled (or a few seconds have passed).
    void settle(ZebAdsClient& c) {
        // Waits for two stages: the install goes on over further frames after isDownloading has
        // turned false. The limit is wall-clock time and passing it reports nothing here, so the
        // checks of the calling test have to notice an unfinished client.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while ((c.isDownloading || ZebAdsClientTestAccess::isInstalling(c)) && std::chrono::steady_clock::now() < until) {
            engine->frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The archive is made as a file, read and removed again before it is served, so the client
    // finds no trace of it in its data folder.
    std::string catalogueZip(const std::vector<ZipEntry>& entries) {
        makeZip(dir / "made.zip", entries);
        std::string bytes = readAll(dir / "made.zip");
        fs::remove(dir / "made.zip");
        return bytes;
    }
    // Besides counting, this gives the event a listener, which keeps the client from logging that
    // there are none.
    void listen() {
        ZebAdsClient::ZebAdsRefresh.add([this] { ++raises; });
    }
    void storeCheckTime(const std::string& text) {
        engine->settings().setString("ZebAds.LastCheckTime", text);
    }
    std::string storedCheckTime() { return engine->settings().getString("ZebAds.LastCheckTime"); }

    // A member, so it is already running when the constructor's body asks for its address.
    TestHttpServer server;
    int raises = 0;
};

TEST_F(ZebAdsClientTest, AFirstRunDownloadsUnpacksAndRaisesOnce) {
    // The pictures are single letters, not images: installing copies the bytes and doesn't decode
    // them.
    server.answer(200, catalogueZip({{"Ads.json", catalogueJson({{1, "Zoo", "a.png"}})}, {"a.png", "A"}, {"b.jpg", "B"}}));
    listen();
    // Unpacking prints the name of each entry, so the output is caught to be compared, in the
    // order of the archive.
    testing::internal::CaptureStdout();
    ZebAdsClient& c = makeClient();
    // The request is under way as soon as the start has run, before the first frame.
    EXPECT_TRUE(c.isDownloading);
    engine->frame(1.0 / 60);
    EXPECT_EQ(raises, 0) << "not raised while the download runs";
    settle(c);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Ads.json\na.png\nb.jpg\n");
    EXPECT_EQ(server.requests(), std::vector<std::string>{kRequest});
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 1u);
    EXPECT_EQ(count("No Zeb Ads Event Listeners"), 0u);
    EXPECT_EQ(readAll(dir / "a.png"), "A");
    // The archive itself is kept under its final name. The part file must be gone by then.
    EXPECT_TRUE(fs::exists(dir / "Ads.zip"));
    EXPECT_FALSE(fs::exists(dir / "Ads.zip.part"));
    auto stored = LocalTime::parse(storedCheckTime());
    ASSERT_TRUE(stored) << storedCheckTime();
    // 0.01 hours is 36 seconds, room enough for a slow run but not for a wrong hour or day.
    EXPECT_LT(std::abs(LocalTime::now().hoursSince(*stored)), 0.01);
    restart();  // written to storage at once
    EXPECT_FALSE(engine->settings().getString("ZebAds.LastCheckTime").empty());
}

TEST_F(ZebAdsClientTest, TheAppIdIsAppendedAsItIs) {
    // What comes back doesn't matter here, just the request, so the shortest failure will do.
    server.answer(404, "");
    ZebAdsClient& c = engine->add<ZebAdsClient>(engine->createObject("ZebAdsClient"));
    // An id with a dot, a hyphen, an underscore and a tilde, each of which must arrive unescaped.
    c.ZebAdsAppId = "com.zeb-works.Sky_pop~2";
    engine->flushStarts();
    settle(c);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /ads/Services/ServicesHandler.ashx?Action=GetAdvertByAppID&id="
                                                          "com.zeb-works.Sky_pop~2 HTTP/1.1"});
}

struct Due {
    const char* name;
    int64_t storedOffsetSeconds;  // from now; ignored when text is set
    const char* text;
    bool downloads;
};

class CheckTime : public ZebAdsClientTest, public ::testing::WithParamInterface<Due> {};

TEST_P(CheckTime, DownloadsOnlyWhenTheLastDownloadIs24HoursOld) {
    const Due& d = GetParam();
    server.answer(404, "");
    // A given text wins over the offset. The offset is turned into a time here and not in the
    // table, so it counts from the moment the case runs.
    storeCheckTime(d.text ? d.text : LocalTime::now().plusSeconds(d.storedOffsetSeconds).toText());
    ZebAdsClient& c = makeClient();
    // Checked before settle, while a download that was started is still marked as running.
    EXPECT_EQ(c.isDownloading, d.downloads);
    settle(c);
    EXPECT_EQ(server.requests().size(), d.downloads ? 1u : 0u);
    EXPECT_EQ(count("No Zeb Ads Event Listeners"), 1u) << "logged whether or not a download starts";
}

// The limit itself counts as due: 23 hours 59 minutes is 86340 seconds and too early, 24 hours is
// 86400 and enough. A time an hour ahead gives a negative age, which is below the limit, so
// nothing is asked for.
INSTANTIATE_TEST_SUITE_P(Edges, CheckTime,
                         ::testing::Values(Due{"TwentyThreeHoursFiftyNine", -(23 * 3600 + 59 * 60), nullptr, false},
                                           Due{"ExactlyTwentyFour", -24 * 3600, nullptr, true},
                                           Due{"ADayAndMore", -30 * 3600, nullptr, true},
                                           Due{"InTheFuture", 3600, nullptr, false},
                                           Due{"NeverStored", 0, "", true},
                                           Due{"NoLongerParses", 0, "Dienstag, 23. Dezember", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZebAdsClientTest, AnUnparsableStoredTimeIsLoggedAndReplacedByTheNextDownload) {
    server.answer(200, catalogueZip({{"Ads.json", "[]"}}));
    storeCheckTime("Dienstag, 23. Dezember");
    ZebAdsClient& c = makeClient();
    settle(c);
    // The stored text is quoted in the log line, and an unreadable time counts as due instead of
    // blocking the ads for good.
    EXPECT_EQ(count("ZebAds.LastCheckTime \"Dienstag, 23. Dezember\" is not a date and time; checking for ads now"), 1u);
    // The finished download has stored a time that can be read, so the next start doesn't log the
    // line again.
    EXPECT_TRUE(LocalTime::parse(storedCheckTime()));
}

struct NetFailure {
    const char* name;
    TestHttpServer::Mode mode;
    int status;
    const char* logged;  // what follows "Error while downloading ads = ", or empty for any text
};

class DownloadFailure : public ZebAdsClientTest, public ::testing::WithParamInterface<NetFailure> {};

TEST_P(DownloadFailure, LogsRaisesAndKeepsThePreviousCatalogue) {
    const NetFailure& f = GetParam();
    // A catalogue is already in place, so the test can tell keeping it from having none at all.
    writeCatalogue({{1, "Old", "old.png"}});
    server.answer(f.status, std::string(3000, 'x'));
    server.setMode(f.mode);
    listen();
    ZebAdsClient& c = makeClient();
    settle(c);
    EXPECT_FALSE(c.isDownloading);
    auto lines = logLines();
    auto error = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.starts_with("Error while downloading ads = "); });
    ASSERT_NE(error, lines.end());
    // An empty text means that the wording comes from the network library and may differ, so just
    // the beginning of the line is checked.
    if (*f.logged) {
        EXPECT_EQ(*error, std::string("Error while downloading ads = ") + f.logged);
    }
    // The two lines must follow each other directly. This check also keeps the next one from
    // reading past the end of the list.
    ASSERT_NE(error + 1, lines.end());
    EXPECT_EQ(*(error + 1), "Will try again to download ads in 10 mins");
    // A failed download still raises the event, unlike an archive that arrives and turns out to be
    // bad.
    EXPECT_EQ(raises, 1);
    // No time is stored after a failure, so the next client asks again at once and doesn't wait a
    // day.
    EXPECT_EQ(storedCheckTime(), "");
    EXPECT_FALSE(fs::exists(dir / "Ads.zip"));
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "Old");
    // No timer tries again: only the next client does.
    for (int i = 0; i < 30; ++i) engine->frame(1.0 / 60);
    EXPECT_EQ(server.requests().size(), 1u);
}

// The stalled case ends through the low-speed limit that the base fixture sets to one byte a
// second over one second, well within the eight seconds settle allows.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailure,
                         ::testing::Values(NetFailure{"NotFound", TestHttpServer::Mode::Answer, 404, "404 Not Found"},
                                           NetFailure{"ServerError", TestHttpServer::Mode::Answer, 500,
                                                      "500 Internal Server Error"},
                                           NetFailure{"Reset", TestHttpServer::Mode::Reset, 200, ""},
                                           NetFailure{"Truncated", TestHttpServer::Mode::Truncate, 200, ""},
                                           NetFailure{"Stalled", TestHttpServer::Mode::Stall, 200, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// Entry harms the data of the archive's last entry after the zip is made, so the entries before it
// are still whole. NotAZip serves a web page in place of an archive.
enum class Damage { None, Entry, NotAZip };

struct BadArchive {
    const char* name;
    std::vector<ZipEntry> entries;
    Damage damage;
    const char* logged;  // how the line that says what went wrong begins
};

class DamagedCatalogue : public ZebAdsClientTest, public ::testing::WithParamInterface<BadArchive> {};

TEST_P(DamagedCatalogue, EndsThePollKeepsTheOldCatalogueAndWaitsADay) {
    // The old catalogue uses the name pic.png, which the bad archives also carry, so a picture
    // written too early would show as a changed file.
    writeCatalogue({{1, "Zoo", "pic.png"}});
    const std::string oldJson = readAll(dir / "Ads.json"), oldPicture = readAll(dir / "pic.png");
    std::string body = "<html>not a zip</html>";
    if (GetParam().damage != Damage::NotAZip) {
        makeZip(dir / "bad.zip", GetParam().entries);
        if (GetParam().damage == Damage::Entry) damage(dir / "bad.zip", GetParam().entries.back().data);
        body = readAll(dir / "bad.zip");
        fs::remove(dir / "bad.zip");
    }
    server.answer(200, body);
    listen();
    testing::internal::CaptureStdout();
    ZebAdsClient& c = makeClient();
    settle(c);
    const std::string out = testing::internal::GetCapturedStdout();
    // The names appear even though the install fails: entries are printed as the archive is gone
    // through, before it is known to be good.
    for (const ZipEntry& entry : GetParam().entries) EXPECT_THAT(out, HasSubstr(entry.name + "\n"));
    // No refresh for a catalogue that was not installed: the thumbnails would move on though
    // nothing new has come.
    EXPECT_EQ(raises, 0);
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 0u);
    const auto lines = logLines();
    // Compared by its beginning, since the end of a parser or archive message depends on the
    // library.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with(GetParam().logged); }), 1)
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(LocalTime::parse(storedCheckTime())) << "stored before the unpack, so a broken archive is asked for once a day";
    EXPECT_EQ(readAll(dir / "Ads.json"), oldJson);
    EXPECT_EQ(readAll(dir / "pic.png"), oldPicture);
    auto ad = ZebAdsClient::GetThumbAd(*engine);
    ASSERT_TRUE(ad) << "the previous catalogue still serves";
    EXPECT_EQ(ad->appName, "Zoo");
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(fs::is_directory(entry.path())) << "nothing half-unpacked is left: " << entry.path();
    // A second client finds a time stored moments ago and stays quiet, so one bad archive isn't
    // fetched again at each start.
    EXPECT_FALSE(makeClient().isDownloading);
}

const std::string kPayload(5000, 'D');

// In the damaged case Ads.json comes first and is good, so nothing may be put in place until the
// last entry has been checked. In the case that isn't a list it comes last, after a folder and a
// picture, which then have to be cleared away again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCatalogue,
    ::testing::Values(BadArchive{"DamagedEntry", {{"Ads.json", "[]"}, {"pic.png", kPayload, true}}, Damage::Entry,
                                 "pic.png: CRC error"},
                      BadArchive{"NotAZip", {}, Damage::NotAZip, "Ads.zip: Not a zip archive"},
                      BadArchive{"AdsJsonNotJson", {{"Ads.json", "{not json"}, {"pic.png", "new"}}, Damage::None,
                                 "Ads.json can't be read: [json.exception.parse_error.101] parse error"},
                      BadArchive{"AdsJsonNotAList", {{"img/", ""}, {"img/pic.png", "new"}, {"Ads.json", "{}"}}, Damage::None,
                                 "Ads.json can't be read: it is not a list"},
                      BadArchive{"NoAdsJson", {{"pic.png", "new"}}, Damage::None, "The catalogue has no Ads.json"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ZebAdsClientTest, ACatalogueCannotWriteOverTheGamesOwnFiles) {
    engine->settings().setInt("MaxScore", 1655);
    engine->settings().save();
    const std::string before = readAll(dir / "settings.db");
    // Put there by hand as a picture the game has shared, to see that a catalogue can neither
    // replace it nor have it removed later.
    fs::create_directories(dir / "shared");
    std::ofstream(dir / "shared/skypop-1.png") << "a shared picture";
    // Every spelling that lands on one of the game's files here or on another file system.
    const std::vector<std::string> own = {"settings.db", "./settings.db", "./settings.db-wal", "./analytics.jsonl",
                                          "./skypop.log", "a/../settings.db", "Settings.DB", "settings.db.",
                                          "SKYPOP.LOG ", "settings.db./", "./Ads.files", "Ads.lock", "ads.ZIP",
                                          "shared", "shared/skypop-1.png", "Shared./skypop-2.png", "Ads.staging.1/x"};
    std::vector<ZipEntry> entries = {{"Ads.json", "[]"}};
    // A name that ends in a slash is a folder entry and carries no data. The others carry a text
    // that can be searched for afterwards.
    for (const std::string& name : own) entries.push_back({name, name.ends_with('/') ? "" : "Injected = yes"});
    server.answer(200, catalogueZip(entries));
    ZebAdsClient& c = makeClient();
    testing::internal::CaptureStdout();
    settle(c);
    testing::internal::GetCapturedStdout();
    // The install still succeeds: reserved names are passed over one by one and don't spoil the
    // rest of the catalogue.
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 1u);
    EXPECT_EQ(readAll(dir / "settings.db"), before);
    // Looks for the text in the files and not for their names, so it also finds an entry that
    // landed under another spelling.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (fs::is_regular_file(entry.path())) {
            EXPECT_NE(readAll(entry.path()), "Injected = yes") << entry.path();
        }
    // Neither file existed before the download, so finding one would mean that the catalogue made
    // it.
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));
    EXPECT_FALSE(fs::exists(dir / "skypop.log"));
    EXPECT_EQ(readAll(dir / "shared/skypop-1.png"), "a shared picture");
    // The next catalogue removes what this one installed: none of the game's files.
    server.answer(200, catalogueZip({{"Ads.json", "[]"}}));
    // Without this the check time from the first download would keep the second client from
    // asking.
    engine->settings().deleteKey("ZebAds.LastCheckTime");
    testing::internal::CaptureStdout();
    settle(makeClient());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readAll(dir / "shared/skypop-1.png"), "a shared picture");
    restart();
    // Read through a newly opened settings file, which shows that the database is not just
    // unchanged in its bytes but still usable.
    EXPECT_EQ(engine->settings().getInt("MaxScore"), 1655);
}

// Whatever the game keeps in its data folder, a catalogue can't write over: every file a run of
// each writer leaves there is reserved, and a catalogue naming each of them is passed over.
// A new file the game starts keeping fails here until its name is among the reserved ones.
TEST_F(ZebAdsClientTest, EveryFileTheGameKeepsIsOutOfACataloguesReach) {
    engine->settings().setInt("MaxScore", 7);
    engine->settings().save();
    {
        // The block ends the writer's life before the download, so its file is written and closed
        // when the folder is listed.
        JsonLinesAnalytics analytics(dir, nullptr);
        analytics.logEvent("join_group", "group_id", "Level1");
        analytics.flush();
    }
    {
        // With a limit of 10 bytes the first line already turns the log over and the second begins
        // a new file, so the old log's name is in the folder too.
        RotatingLog log(dir / dataFiles::kLog, 10);
        log.write("a line longer than the limit, so the log turns over");
        log.write("again");
    }
    // Sharing leaves a picture in the folder for shared ones, which adds a folder with contents to
    // the list of names.
    engine->sharing().share({{0x89, 'P', 'N', 'G'}, "a post"}, engine->log());
    // A first install leaves its own files behind, such as the archive and the record, which have
    // to be reserved as well.
    server.answer(200, catalogueZip({{"Ads.json", "[]"}, {"a.png", "A"}}));
    testing::internal::CaptureStdout();
    settle(makeClient());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(count("Will check again for ad updates in 24 hours"), 1u);

    std::vector<std::string> own;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "Ads.json" || name == "a.png") continue;  // the catalogue's own
        // The reserved names are asked for at the top level. What lies inside a folder is added
        // below by its relative path, so the second catalogue tries to write there too.
        EXPECT_TRUE(dataFiles::isGameFile(name)) << name << " is the game's, and not reserved";
        own.push_back(name);
        if (entry.is_directory())
            for (const auto& inner : fs::recursive_directory_iterator(entry.path()))
                own.push_back(fs::relative(inner.path(), dir).string());
    }
    // Guards the test itself: were the writers to leave nothing, the loops below would pass
    // without having tried a single name.
    EXPECT_GE(own.size(), 8u) << ::testing::PrintToString(own);
    std::vector<ZipEntry> entries = {{"Ads.json", "[]"}};
    for (const std::string& name : own) entries.push_back({name, "Injected"});
    server.answer(200, catalogueZip(entries));
    engine->settings().deleteKey("ZebAds.LastCheckTime");
    testing::internal::CaptureStdout();
    settle(makeClient());
    testing::internal::GetCapturedStdout();
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (fs::is_regular_file(entry.path())) {
            EXPECT_NE(readAll(entry.path()), "Injected") << entry.path();
        }
    // Being passed over also means not being removed: the names must still be there after the
    // second install.
    for (const std::string& name : own) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// ---- installing a catalogue -------------------------------------------------------------------------

std::string pictureName(int i) {
    std::string name = "p";
    name += std::to_string(i);
    name += ".png";
    return name;
}

class Install : public ZebAdsClientTest {
protected:
    // One download of the catalogue made of these entries, settled; returns standard output.
    std::string download(const std::vector<ZipEntry>& entries) {
        // Each call makes a new client, since a client asks once, in its start. The stored time is
        // deleted first so that the request is due.
        server.answer(200, catalogueZip(entries));
        engine->settings().deleteKey("ZebAds.LastCheckTime");
        testing::internal::CaptureStdout();
        settle(makeClient());
        return testing::internal::GetCapturedStdout();
    }
    // Nothing of an install is left beside the catalogue.
    void expectNoLeftovers() {
        // The top level is enough: the staging folder, the folder with the old files and the part
        // files would all lie directly in the data folder.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with("Ads.staging") || name.starts_with("Ads.old") || name.ends_with(".part")) << name;
        }
    }
};

TEST_F(Install, AFileInTheWayOfANewFolderLeavesNoMixedCatalogue) {
    // "oldfile" is a file in the old catalogue and a folder in the new one, so the old file has to
    // be out of the way before the folder can be made. The seven shared picture names would show a
    // switch that stopped half way, as old contents among new.
    std::vector<ZipEntry> old = {{"Ads.json", catalogueJson({{1, "Old", "p0.png"}})}, {"oldfile", "old"}};
    std::vector<ZipEntry> next = {{"Ads.json", catalogueJson({{1, "New", "p0.png"}})}, {"oldfile/x.png", "new"}};
    for (int i = 0; i < 7; ++i) {
        old.push_back({pictureName(i), "old"});
        next.push_back({pictureName(i), "new"});
    }
    download(old);
    download(next);
    // Counted over both downloads: the line appears once for each catalogue that was installed.
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 2u) << ::testing::PrintToString(logLines());
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "New");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(readAll(dir / (pictureName(i))), "new") << i;
    EXPECT_EQ(readAll(dir / "oldfile/x.png"), "new");
    expectNoLeftovers();
}

TEST_F(Install, WhatTheNewCatalogueDoesNotUseIsRemoved) {
    // Brings a file in the folder itself, one in a subfolder, and two names that mean the data
    // folder.
    download({{"Ads.json", "[]"}, {"a.png", "A"}, {"sub/b.png", "B"}, {".", ""}, {"./", ""}});
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 1u) << "an entry named . is the folder itself";
    download({{"Ads.json", "[]"}, {"c.png", "C"}});
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    // The folder goes with the last file in it, since the catalogue made it and no longer needs
    // it.
    EXPECT_FALSE(fs::exists(dir / "sub"));
    EXPECT_EQ(readAll(dir / "c.png"), "C");
    // Clearing up goes by the record of what was installed, so the game's own files stay.
    EXPECT_TRUE(fs::exists(dir / "settings.db"));
    expectNoLeftovers();
}

TEST_F(Install, APipeInPlaceOfTheRecordCountsAsNoRecord) {
    download({{"Ads.json", "[]"}, {"a.png", "A"}});
    fs::remove(dir / "Ads.files");
    // Opening a pipe for reading waits until someone writes to it. A client that read the record
    // without looking at its kind would hang the game here.
    ASSERT_EQ(::mkfifo((dir / "Ads.files").c_str(), 0644), 0);
    download({{"Ads.json", "[]"}, {"b.png", "B"}});
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 2u) << ::testing::PrintToString(logLines());
    EXPECT_TRUE(fs::is_regular_file(dir / "Ads.files")) << "the new record replaces the pipe";
    EXPECT_EQ(readAll(dir / "b.png"), "B");
}

TEST_F(Install, QueuedRecordsWhosePictureChangedAreDropped) {
    auto first = std::vector<ZipEntry>{{"Ads.json", catalogueJson({{1, "A", "a.png"}, {1, "B", "b.png"}, {1, "C", "c.png"}})},
                                       {"a.png", "A"}, {"b.png", "B"}, {"c.png", "C"}};
    // Installs A, B and C. Taking A leaves B and C in the queue.
    download(first);
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "A");
    download(first);  // the same pictures: the queue goes on where it was
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "B");
    // C is still queued and names c.png, which now holds other bytes. C is dropped, the queue is
    // empty, and the new file gives D.
    download({{"Ads.json", catalogueJson({{1, "D", "c.png"}, {1, "E", "e.png"}})}, {"c.png", "another app's"},
              {"e.png", "E"}});
    auto next = ZebAdsClient::GetThumbAd(*engine);
    EXPECT_EQ(next->appName, "D") << "C's picture is now D's: C is not shown with it";
}

TEST_F(Install, TwoCopiesOnOneFolderLeaveOneWholeCatalogue) {
    std::vector<ZipEntry> entries = {{"Ads.json", catalogueJson({{1, "Zoo", "p0.png"}})}};
    // The contents run through the alphabet, so pictures with neighbouring numbers differ: p0.png
    // is full of a, p25.png of z, and p26.png starts again with a.
    for (int i = 0; i < 40; ++i) entries.push_back({pictureName(i), std::string(30000, char('a' + i % 26))});
    server.answer(200, catalogueZip(entries));
    testing::internal::CaptureStdout();
    // Two clients on one data folder act as two copies of the game. Both are started before either
    // is settled, so their downloads and installs overlap.
    ZebAdsClient& one = makeClient();
    ZebAdsClient& two = makeClient();
    settle(one);
    settle(two);
    testing::internal::GetCapturedStdout();
    // One install succeeds and the other copy steps back with its own log line. Were both to go
    // ahead, each could move the other's files aside.
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 1u) << ::testing::PrintToString(logLines());
    EXPECT_EQ(count("Another copy of the game is installing ads; this download is left to it"), 1u);
    // The entry for picture i is at i + 1, because Ads.json is the first in the list.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(readAll(dir / (pictureName(i))), entries[size_t(i) + 1].data);
    expectNoLeftovers();
}

TEST_F(Install, AnArchiveThatCannotReplaceTheOldOneLeavesNoPart) {
    // A folder with something in it can't be replaced by renaming a file over it, so the finished
    // part file can't take its final name.
    fs::create_directories(dir / "Ads.zip" / "in the way");
    server.answer(200, catalogueZip({{"Ads.json", "[]"}}));
    settle(makeClient());
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 0u);
    EXPECT_EQ(storedCheckTime(), "") << "the archive was never written: asked for again next time";
    expectNoLeftovers();
}

TEST_F(Install, SpreadsOverFramesAndLeavingTheSceneUndoesIt) {
    writeCatalogue({{1, "Old", "old.png"}});
    // 3 << 20 is 3145728 bytes, chosen to need more frames than the loop below allows.
    const std::string big(3 << 20, 'q');
    server.answer(200, catalogueZip({{"Ads.json", "[]"}, {"big.bin", big, true}}));
    ZebAdsClient& c = makeClient();
    while (c.isDownloading) engine->frame(1.0 / 60);
    int frames = 0;
    testing::internal::CaptureStdout();
    // Stops after four frames at most, so the client is caught in the middle of its work.
    while (ZebAdsClientTestAccess::isInstalling(c) && frames < 4) {
        engine->frame(1.0 / 60);
        ++frames;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ZebAdsClientTestAccess::isInstalling(c)) << "3 MB is more than a few frames' work";
    // The time is already stored while the unpacking runs, which is why leaving has to take it
    // back.
    EXPECT_FALSE(storedCheckTime().empty());
    engine->destroy(c.object());
    // The frame lets the destroyed client go, and the install is undone on the way.
    engine->frame(1.0 / 60);
    // This differs from a bad archive, where the stored time stays: here the archive may be good,
    // so it is worth asking for at the next start.
    EXPECT_EQ(storedCheckTime(), "") << "cut short by the game: asked for again next time";
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "Old");
    EXPECT_FALSE(fs::exists(dir / "big.bin"));
    expectNoLeftovers();
}

TEST_F(Install, LeavingTheSceneHalfWayThroughTheSwitchPutsTheOldCatalogueBack) {
    std::vector<ZipEntry> old = {{"Ads.json", catalogueJson({{1, "Old", "p0.png"}})}}, next = {{"Ads.json", "[]"}};
    // 80 pictures make the switch long enough to spread over several frames, so it can be stopped
    // in between.
    for (int i = 0; i < 80; ++i) {
        old.push_back({pictureName(i), "old"});
        next.push_back({pictureName(i), "new"});
    }
    download(old);
    server.answer(200, catalogueZip(next));
    engine->settings().deleteKey("ZebAds.LastCheckTime");
    testing::internal::CaptureStdout();
    ZebAdsClient& c = makeClient();
    // The old Ads.json goes aside first: from then on the switch is under way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    // The wait ends at the first frame after which Ads.json is missing, or after eight seconds if
    // that moment doesn't come.
    while (fs::exists(dir / "Ads.json") && std::chrono::steady_clock::now() < until) {
        engine->frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    testing::internal::GetCapturedStdout();
    // Tells being caught in the switch from a switch that has already finished.
    ASSERT_TRUE(ZebAdsClientTestAccess::isInstalling(c));
    // Nothing was taken from the queue before, so this call has to read the file, and finds none.
    EXPECT_FALSE(ZebAdsClient::GetThumbAd(*engine)) << "no catalogue at all in the middle, never a mixed one";
    engine->destroy(c.object());
    engine->frame(1.0 / 60);
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "Old");
    // Each picture must be back, both those already exchanged and those the switch had not
    // reached.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(readAll(dir / pictureName(i)), "old") << i;
    expectNoLeftovers();
}

TEST_F(Install, ANameCannotForgeALineOfTheRecord) {
    std::ofstream(dir / "notes.txt") << "no catalogue installed this";
    // The record is kept in lines. Written as it is, the first odd name would add a line for
    // notes.txt, and the next install would remove that file as its own. The second name holds a
    // percent sign and digits, not a line break, and must pass through the record unchanged.
    download({{"Ads.json", "[]"}, {"n.png\n1 2 notes.txt", "x"}, {"odd name%0A.png", "y"}});
    EXPECT_EQ(readAll(dir / "odd name%0A.png"), "y");
    EXPECT_FALSE(fs::exists(dir / "n.png\n1 2 notes.txt")) << "a control character in a name: passed over";
    download({{"Ads.json", "[]"}});
    EXPECT_EQ(readAll(dir / "notes.txt"), "no catalogue installed this");
    // Removed by the second install, so the name read back from the record is the one that was
    // written.
    EXPECT_FALSE(fs::exists(dir / "odd name%0A.png"));
}

TEST_F(Install, EntryNamesArePrintedEscapedAndCut) {
    const std::string out = download({{"Ads.json", "[]"}, {"\x1b]0;owned\x07.png", "x"}, {std::string(600, 'n'), "x"}});
    // The escape character could change the title or colours of a terminal, so it may not reach
    // the output in its raw form.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_NE(out.find("\\x1b]0;owned\\x07.png\n"), std::string::npos) << out;
    // A name of 600 characters is cut after 256 and marked with three dots.
    EXPECT_NE(out.find(std::string(256, 'n') + "...\n"), std::string::npos);
}

TEST_F(Install, ARecordWithANulInANameStillLetsTheNextCatalogueIn) {
    download({{"Ads.json", "[]"}, {"a.png", "A"}});
    // A damaged record: the system reads a path only up to a NUL, so "\0a.png" names the folder itself.
    std::ofstream(dir / "Ads.files", std::ios::app) << std::string("1 2 \0a.png\n", 11);
    // The added line was given its length of 11 because a plain literal would end at the NUL.
    // Taken as a path it would point at the data folder, so this install must get past it without
    // failing or trying to clear that folder away.
    download({{"Ads.json", "[]"}, {"c.png", "C"}});
    EXPECT_EQ(count("Will check again for ad updates in 24 hours"), 2u) << ::testing::PrintToString(logLines());
    EXPECT_EQ(readAll(dir / "c.png"), "C");
    expectNoLeftovers();
}

TEST_F(Install, AnAdsJsonBeyondItsLimitIsRefusedBeforeAnythingIsWritten) {
    writeCatalogue({{1, "Old", "old.png"}});
    // 300 * 1024 blanks and two brackets make 307202 bytes, over the limit of 262144. The text is
    // a valid empty list, so it is the size alone that is refused.
    download({{"Ads.json", "[" + std::string(300 * 1024, ' ') + "]"}, {"new.png", "N"}});
    EXPECT_EQ(count("Ads.json is 307202 bytes, more than the 262144 a catalogue may have"), 1u)
        << ::testing::PrintToString(logLines());
    // The picture comes after the refused Ads.json, and it must not be installed without it.
    EXPECT_FALSE(fs::exists(dir / "new.png"));
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "Old");
    expectNoLeftovers();
}

TEST_F(ZebAdsClientTest, AnOversizedCatalogueTakesTheErrorPath) {
    // The body of 100000 bytes is a hundred times the limit. It takes the path of a failed
    // download, and no archive is kept.
    ZebAdsClient::service.http.maxBodyBytes = 1000;
    server.answer(200, std::string(100000, 'x'));
    ZebAdsClient& c = makeClient();
    settle(c);
    EXPECT_EQ(count("Error while downloading ads = the catalogue is larger than 1000 bytes"), 1u);
    EXPECT_FALSE(fs::exists(dir / "Ads.zip"));
}

TEST_F(ZebAdsClientTest, QuittingDuringADownloadNeitherWaitsNorLeavesAFile) {
    server.setMode(TestHttpServer::Mode::Stall);
    ZebAdsClient& c = makeClient();
    // Ten frames run without a pause take far less than the second after which the low-speed limit
    // would end the stalled transfer.
    for (int i = 0; i < 10; ++i) engine->frame(1.0 / 60);
    ASSERT_TRUE(c.isDownloading) << ::testing::PrintToString(logLines());
    // Timed alone: closing the settings file afterwards may wait for the disk, the download must not.
    auto started = std::chrono::steady_clock::now();
    c.onApplicationQuit();
    // 300 milliseconds is less than the one-second limits on the connection, so a quit that waited
    // for the transfer to time out would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_FALSE(c.isDownloading);
    engine->applicationQuit();
    // The engine is torn down before the folder is checked, so nothing that lives with it can
    // still write a file afterwards.
    engine.reset();
    EXPECT_FALSE(fs::exists(dir / "Ads.zip"));
    EXPECT_FALSE(fs::exists(dir / "Ads.zip.part"));
}

TEST_F(ZebAdsClientTest, NoServiceAddressDownloadsNothing) {
    // An empty address switches the service off: no request is made, but the search for listeners
    // still runs.
    ZebAdsClient::service.baseUrl.clear();
    EXPECT_FALSE(makeClient().isDownloading);
    EXPECT_EQ(count("No Zeb Ads Event Listeners"), 1u);
}

// ---- the queues ---------------------------------------------------------------------------------

class Queues : public CrossPromoTest {};

TEST_F(Queues, ReadInFileOrderByTypeAndRotate) {
    // Written by hand to mix good and odd records. The type may be a number or a text holding one,
    // so "1" counts as 1. An unknown type, a fraction, a missing type and an entry that is no
    // object are passed over, and the records around them still count.
    std::ofstream(dir / "Ads.json") << R"([
        {"AdvertType": 1, "AppName": "A", "AppUrl": "https://a", "Image": "https://cdn.example.com/path/pic.png",
         "ImageWidth": 10, "ImageHeight": 20, "Other": true},
        {"AdvertType": 3, "AppName": "Ignored"},
        {"AdvertType": "1", "AppName": "B", "Image": "b.png"},
        {"AdvertType": 2, "AppName": "X", "ImageWidth": "wide"},
        "not an object",
        {"AdvertType": 1.5, "AppName": "Fraction"},
        {"AppName": "NoType"}
    ])";
    auto a = ZebAdsClient::GetThumbAd(*engine);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->appName, "A");
    EXPECT_EQ(a->adUrl, "https://a");
    // Just the last part of the picture's address is kept, as the name of a file in the data
    // folder.
    EXPECT_EQ(a->imageFilename, "pic.png");
    EXPECT_EQ(a->adType, AdType::Thumb);
    EXPECT_EQ(a->width, 10);
    EXPECT_EQ(a->height, 20);
    auto b = ZebAdsClient::GetThumbAd(*engine);
    EXPECT_EQ(b->appName, "B");
    // Missing fields give an empty text or 0 and don't cost the ad its place in the queue.
    EXPECT_EQ(b->adUrl, "");
    EXPECT_EQ(b->width, 0);
    auto a2 = ZebAdsClient::GetThumbAd(*engine);
    EXPECT_EQ(a2->appName, "A");
    // The first record is still held by a, so its address can't have been used again and the
    // comparison means something.
    EXPECT_NE(a2, a) << "a new pass through the file makes new records";
    auto x = ZebAdsClient::GetFullscreenAd(*engine);
    EXPECT_EQ(x->appName, "X");
    EXPECT_EQ(x->adType, AdType::Fullscreen);
    // A width that is not a number counts as 0, the same as a missing one.
    EXPECT_EQ(x->width, 0);
    EXPECT_EQ(ZebAdsClient::GetFullscreenAd(*engine)->appName, "X");
    EXPECT_EQ(count("No thumb ad available"), 0u);
}

TEST_F(Queues, ALongNameIsCutAndAnOversizedFileIsRefused) {
    // The name is over the limit, so it is cut to 256 characters and ended with an ellipsis.
    writeCatalogue({{1, std::string(300, 'x') + "\u00e9", ""}});
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, std::string(256, 'x') + "\u2026");
    // The blanks alone reach the limit, and the two brackets take the file two bytes over it.
    std::ofstream(dir / "Ads.json") << "[" << std::string(ZebAdsClient::kMaxCatalogueJsonBytes, ' ') << "]";
    EXPECT_THROW(ZebAdsClient::GetThumbAd(*engine), std::runtime_error);
}

TEST_F(Queues, AChangedFileCountsOnceTheQueueRunsEmpty) {
    writeCatalogue({{1, "A", ""}, {1, "B", ""}});
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "A");
    writeCatalogue({{1, "C", ""}});
    // B was queued when the file was first read, so it still comes after the file has changed. C
    // follows once the queue is empty and the file is read again.
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "B");
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "C");
}

TEST_F(Queues, NoCatalogueGivesNothing) {
    EXPECT_FALSE(ZebAdsClient::GetThumbAd(*engine));
    EXPECT_FALSE(ZebAdsClient::GetFullscreenAd(*engine));
    EXPECT_EQ(count("No thumb ad available"), 1u);
    writeCatalogue({{2, "OnlyFull", ""}});
    EXPECT_FALSE(ZebAdsClient::GetThumbAd(*engine));
    // The second call logs again though the file now has an ad: a full-screen ad doesn't fill in
    // for a missing thumbnail.
    EXPECT_EQ(count("No thumb ad available"), 2u);
}

TEST_F(Queues, ACatalogueThatIsNotAListIsAnErrorAndReadAgainNextTime) {
    // Well-formed as a list but nested 100000 deep, which has to end in an error that can be
    // caught and not in an exhausted stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& bad : {std::string("{not json"), std::string(R"({"AdvertType": 1})"), deep}) {
        std::ofstream(dir / "Ads.json") << bad;
        EXPECT_THROW(ZebAdsClient::GetThumbAd(*engine), std::runtime_error) << bad.substr(0, 20);
        // The queue stays empty after an error, so the next call reads the file again and picks up
        // the repaired one below.
        EXPECT_TRUE(ZebAdsClient::thumbAds.empty());
    }
    writeCatalogue({{1, "Fixed", ""}});
    EXPECT_EQ(ZebAdsClient::GetThumbAd(*engine)->appName, "Fixed");
}

TEST_F(Queues, ShowFullScreenAdWithoutAnAdAnswersFalseAtOnce) {
    writeCatalogue({{1, "ThumbOnly", ""}});
    std::vector<bool> answers;
    ZebAdsClient::ShowFullScreenAd(*engine, [&](bool shown) { answers.push_back(shown); });
    // The answer has come within the call itself, before a frame has run.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(count("No fullscreen ad available"), 1u);
    engine->frame(1.0 / 60);
    EXPECT_FALSE(sceneLoaded("ZebFullScreenAd"));
    EXPECT_FALSE(ZebAdsClient::currentFullscreenAd);
}

TEST_F(Queues, ConfirmThumbAdOpensOneDialogAndNeverForNothing) {
    engine->loadSceneNow("Plain");
    ZebAdsClient::ConfirmThumbAd(*engine, nullptr);
    EXPECT_FALSE(ZebAdsClient::currentThumbAd);
    // Empty records will do, as the test compares which of the two is current and not what they
    // hold.
    auto first = std::make_shared<AdInfo>(), second = std::make_shared<AdInfo>();
    ZebAdsClient::ConfirmThumbAd(*engine, first);
    // Asked in the same frame, before the dialog's scene is loaded, so the first call must already
    // have taken the lock and not left that to the dialog.
    ZebAdsClient::ConfirmThumbAd(*engine, second);
    EXPECT_EQ(ZebAdsClient::currentThumbAd, first);
    engine->frame(1.0 / 60);
    EXPECT_EQ(engine->loadedScenes(), (std::vector<std::string>{"Plain", "ZebAdsConfirm"}));
}

// ---- the refresh event ----------------------------------------------------------------------------

TEST(RefreshEvent, AListenerThatRemovesItselfIsStillCalledThisTimeButNotNext) {
    ZebAdsClient::RefreshEvent event;
    std::vector<std::string> calls;
    // Declared before the listener, which holds a reference to it: the id is known only after add
    // has returned.
    uint64_t self = 0;
    self = event.add([&] {
        calls.push_back("self");
        // The listener removes itself while the event is being raised. Walking the live list at
        // that moment could skip the listener after it or destroy a function that is still
        // running.
        event.remove(self);
    });
    event.add([&] { calls.push_back("other"); });
    event.raise();
    event.raise();
    // The first raise calls both, the second just the one that is left.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "other", "other"}));
    EXPECT_EQ(event.size(), 1u);
}

TEST(RefreshEvent, ChangesFromManyThreadsAreNeverLost) {
    ZebAdsClient::RefreshEvent event;
    std::atomic<int> called{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Each round adds two listeners and removes one, so 4 threads with 200 rounds each
                // leave 800. A change lost between threads would give another number.
                uint64_t gone = event.add([&] { ++called; });
                event.add([&] { ++called; });
                event.remove(gone);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(event.size(), 800u);
    // Raised after the threads have ended, so the count checks the list they left and not the
    // timing of the calls.
    event.raise();
    EXPECT_EQ(called, 800);
}

// ---- pictures ---------------------------------------------------------------------------------------

class Pictures : public CrossPromoTest {};

// A picture larger than any screen shows is kept at about the screen's size, over the same
// ground: the frame that first draws it uploads no more than a screen's pixels.
TEST_F(Pictures, OneLargerThanTheScreenIsShrunkToItOverTheSameGround) {
    writeCatalogue({{1, "Wide", "w.png", 3840, 30}, {1, "Small", "s.png", 64, 48}});
    // The sprite's information holds the pixels weakly, so the ad has to stay alive for the lock
    // below to succeed.
    auto ad = ZebAdsClient::GetThumbAd(*engine);  // holds the pixels
    const SpriteInfo wide = engine->sprites().info(ad->GetAdImage(*engine, 100));
    // 3840 is twice 1920, so both sides are halved, and 30 becomes 15. At 100 pixels a unit the
    // picture covered 38.4 by 0.3 units, and it still does, now at 50 pixels a unit.
    EXPECT_EQ(wide.pixelWidth, 1920);
    EXPECT_EQ(wide.pixelHeight, 15);
    EXPECT_FLOAT_EQ(wide.widthUnits(), 38.4f);
    EXPECT_FLOAT_EQ(wide.heightUnits(), 0.3f);
    auto pixels = wide.picture.lock();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 1920);
    // The first pixel is still the colour writePng fills in by default, in the order red, green,
    // blue and alpha, so shrinking has neither tinted it nor swapped channels.
    EXPECT_EQ(std::vector<uint8_t>(pixels->rgba.begin(), pixels->rgba.begin() + 4), (std::vector<uint8_t>{0x33, 0x66, 0xcc, 255}));
    const SpriteInfo small = engine->sprites().info(ZebAdsClient::GetThumbAd(*engine)->GetAdImage(*engine, 100));
    EXPECT_EQ(small.pixelWidth, 64) << "one within the screen is kept whole";
    EXPECT_FLOAT_EQ(small.pixelsPerUnit, 100);
}

TEST_F(Pictures, BothKindsAreMadeOnceAndSizedByTheCatalogue) {
    writeCatalogue({{1, "A", "a.png", 64, 48}});
    auto ad = ZebAdsClient::GetThumbAd(*engine);
    Sprite s = ad->GetAdImage(*engine, 100);
    ASSERT_TRUE(s);
    // A second call gives the same sprite, so the picture is not decoded again.
    EXPECT_EQ(ad->GetAdImage(*engine, 100), s);
    const SpriteInfo& info = engine->sprites().info(s);
    // 64 by 48 pixels at 100 a unit.
    EXPECT_FLOAT_EQ(info.widthUnits(), 0.64f);
    EXPECT_FLOAT_EQ(info.heightUnits(), 0.48f);
    Sprite ui = ad->GetUIAdImage(*engine);
    EXPECT_NE(ui, s) << "each kind is decoded on its own";
    EXPECT_EQ(ad->fullScreenSprite.pixels->rgba[3], 255);
}

TEST_F(Pictures, ARectangleLargerThanTheImageIsHeldToIt) {
    writeCatalogue({{1, "A", "a.png", 30, 20}});
    auto ad = ZebAdsClient::GetThumbAd(*engine);
    // The width is beyond the picture's 30 and the height within its 20. Each side is limited on
    // its own: 300 becomes 30 and 10 stays 10.
    ad->width = 300;
    ad->height = 10;
    const SpriteInfo& info = engine->sprites().info(ad->GetAdImage(*engine, 100));
    EXPECT_FLOAT_EQ(info.pixelWidth, 30);
    EXPECT_FLOAT_EQ(info.pixelHeight, 10);
}

TEST_F(Pictures, JpegDecodesAndOtherBytesDoNot) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(surface, nullptr, 0xffcc3333u);
    IMG_SaveJPG(surface, (dir / "j.jpg").c_str(), 90);
    SDL_FreeSurface(surface);
    // The name ends in .png but the bytes are no picture, so it is the contents that decide.
    std::ofstream(dir / "junk.png") << "not a picture";
    std::ofstream(dir / "Ads.json") << R"([{"AdvertType":1,"Image":"j.jpg","ImageWidth":40,"ImageHeight":30},
                                          {"AdvertType":1,"Image":"junk.png"}])";
    EXPECT_TRUE(ZebAdsClient::GetThumbAd(*engine)->GetUIAdImage(*engine));
    EXPECT_THROW(ZebAdsClient::GetThumbAd(*engine)->GetUIAdImage(*engine), std::runtime_error);
}

TEST_F(Pictures, AnErrorNamingTheCatalogueIsLoggedEscaped) {
    std::ofstream(dir / "Ads.json") << R"([{"AdvertType":1,"Image":"\u001b]0;owned\u0007.png"}])";
    auto ad = ZebAdsClient::GetThumbAd(*engine);
    // The file doesn't exist, so reading it throws an error that carries the name. JSON has turned
    // the escapes into real control characters by then, and the logger has to make them harmless
    // again.
    runLoggingErrors(*engine, [&] { ad->GetAdImage(*engine, 100); });
    const auto lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().find('\x1b'), std::string::npos);
    EXPECT_NE(lines.back().find("\\x1b]0;owned\\x07.png"), std::string::npos) << lines.back();
}

TEST_F(Pictures, AMissingFileFailsUntilItIsThere) {
    std::ofstream(dir / "Ads.json") << R"([{"AdvertType":1,"Image":"late.png","ImageWidth":8,"ImageHeight":8},
                                          {"AdvertType":1,"Image":"https://cdn.example.com/folder/"}])";
    auto late = ZebAdsClient::GetThumbAd(*engine);
    // The failure must not be remembered: the same record is asked again below, once the file is
    // there.
    EXPECT_THROW(late->GetAdImage(*engine, 100), std::runtime_error);
    writePng(dir / "late.png", 8, 8);
    EXPECT_TRUE(late->GetAdImage(*engine, 100));
    auto none = ZebAdsClient::GetThumbAd(*engine);
    // An address that ends in a slash has no last part, so the file name is empty.
    EXPECT_EQ(none->imageFilename, "");
    // Caught by hand and not with EXPECT_THROW, because the message has to be checked: it should
    // say that no file is named, not that one can't be read.
    try {
        none->GetAdImage(*engine, 100);
        ADD_FAILURE() << "an ad without an image file has no picture";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("names no image file"));
    }
}

}  // namespace
}  // namespace sky::test
