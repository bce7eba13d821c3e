// The worst frame the title screen shows while hostile catalogues arrive. Each catalogue is
// built in a temporary folder, served from a server of our own on 127.0.0.1, and taken in by
// a real engine with the game's scenes, frame by frame on the wall clock: the download, the
// unpack, the thumbnails, two queue refills, a tap that opens the install question, and a
// second start on the same data folder. Each runs in a child process of its own, so its peak
// memory is its own and a crash is a row, not the end of the benchmark.
//
//   catalogue_frames [NAME...]   only the catalogues whose name contains one of the words
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ads/crosspromo/ZebAdsClient.h"
#include "ads/crosspromo/ZebThumbAd.h"
#include "platform/Engine.h"
#include "platform/HeadlessServices.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"
#include "platform/storage/AssetFolder.h"
#include "platform/text/Printable.h"
#include "platform/sdl/Desktop.h"
#include "scenes/Scenes.h"
#include "support/KeptLines.h"
#include "support/PictureBytes.h"
#include "support/ReadAll.h"
#include "support/TestHttpServer.h"
#include "support/ZebAdsClientTestAccess.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The goal: no frame spends more than a few milliseconds on the catalogue.
constexpr double kGoalMs = 8;
constexpr double kQuestionSlack = 1.5;
// Today's code may take seconds a frame: each phase is held to these, and a child that hangs
// past the alarm is ended and reported.
constexpr double kDownloadSeconds = 90;
constexpr int kSettleFrames = 60;
constexpr unsigned kChildAlarmSeconds = 400;
constexpr uint64_t kGiB = uint64_t(1) << 30, kMiB = uint64_t(1) << 20;

// ---- building the catalogues ---------------------------------------------------------------------

// Entries of zeros are made as they are written, so a 3 GiB one costs no memory.
struct Entry {
    std::string name;
    std::string data;
    uint64_t zeros = 0;  // when set, the entry is this many zero bytes instead of `data`
};

zip_int64_t zeroSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* left = static_cast<uint64_t*>(state);  // [size, bytes still to give]
    switch (cmd) {
        case ZIP_SOURCE_OPEN: left[1] = left[0]; return 0;
        case ZIP_SOURCE_READ: {
            const uint64_t n = std::min<uint64_t>(len, left[1]);
            std::memset(data, 0, size_t(n));
            left[1] -= n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = left[0];
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_FREE: delete[] left; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

void writeZip(const fs::path& file, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const Entry& e : entries) {
        zip_source_t* src = e.zeros ? zip_source_function(z, zeroSource, new uint64_t[2]{e.zeros, 0})
                                    : zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (index < 0) throw std::runtime_error("zip_file_add failed: " + e.name);
        // Zeros deflate as well at the fastest level, and the big ones are made in seconds.
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

std::string adsJson(int count, const std::string& name, size_t padTo = 0) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        std::string app = name + " " + std::to_string(i);
        if (app.size() < padTo) app.resize(padTo, '.');
        list.push_back({{"AdvertType", 1 + i % 2}, {"AppName", app}, {"AppUrl", "https://example.com/app" + std::to_string(i)},
                        {"Image", "https://cdn.example.com/ads/" + std::string(i % 2 ? "b.png" : "a.png")},
                        {"ImageWidth", 256}, {"ImageHeight", 256}});
    }
    return list.dump();
}

// A handful of ads with their two pictures: what a real catalogue is.
std::vector<Entry> goodEntries(std::string json = adsJson(4, "Good")) {
    return {{"Ads.json", std::move(json)}, {"a.png", sky::test::pngOfZeros(256, 256)}, {"b.png", sky::test::pngOfZeros(256, 256)}};
}

// A flat grey progressive JPEG of that size, as libjpeg's default script writes it.
std::string progressiveJpeg(int width, int height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(width), 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return jpeg;
}

// The same picture with its last scan (a few bytes: every block's coefficients are zero, one
// run of ends-of-block) repeated until it has `scans`: the decoder walks every block of the
// picture once a scan.
std::string withScans(const std::string& jpeg, size_t scans) {
    const size_t last = jpeg.rfind("\xff\xda"), end = jpeg.size() - 2;
    const std::string scan = jpeg.substr(last, end - last);
    size_t has = 0;  // scan data stuffs every 0xff, so each ff da is a scan's header
    for (size_t at = jpeg.find("\xff\xda"); at != std::string::npos; at = jpeg.find("\xff\xda", at + 2)) ++has;
    std::string out = jpeg.substr(0, end);
    for (size_t i = has; i < scans; ++i) out += scan;
    return out + "\xff\xd9";
}

// Good entries whose first picture is `picture` (a JPEG, whatever its name says).
std::vector<Entry> withPicture(std::string picture) {
    std::vector<Entry> entries = goodEntries();
    entries[1].data = std::move(picture);
    return entries;
}

struct Catalogue {
    const char* name;
    std::function<void(const fs::path& zip)> make;
};

std::vector<Catalogue> catalogues() {
    return {
        {"a good catalogue (4 ads)", [](const fs::path& zip) { writeZip(zip, goodEntries()); }},
        {"10,000 tiny entries",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             for (int i = 0; entries.size() < 10000; ++i) entries.push_back({"tiny" + std::to_string(i) + ".txt", "x"});
             writeZip(zip, entries);
         }},
        {"a 50 MB Ads.json",
         [](const fs::path& zip) { writeZip(zip, goodEntries(adsJson(50 * 1000 * 1000 / 540, "Many", 400))); }},
        {"an honest 3 GiB entry of zeros",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             entries.push_back({"zeros.bin", {}, 3 * kGiB});
             writeZip(zip, entries);
         }},
        {"3 GiB declared as 1,000 bytes",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             entries.push_back({"zeros.bin", {}, 3 * kGiB});
             writeZip(zip, entries);
             sky::test::declareSize(zip, 1000, "zeros.bin");
         }},
        {"80 entries of 8 MiB",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             for (int i = 0; i < 80; ++i) entries.push_back({"block" + std::to_string(i) + ".bin", {}, 8 * kMiB});
             writeZip(zip, entries);
         }},
        {"a 400 MB picture that is not one",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             entries[1].data.clear();
             entries[1].zeros = 400 * 1000 * 1000;
             writeZip(zip, entries);
         }},
        // Beyond nothing: the unpack must spread over frames rather than refuse.
        {"at the limits: 7 x 8 MB, 250 entries",
         [](const fs::path& zip) {
             std::vector<Entry> entries = goodEntries();
             for (int i = 0; i < 7; ++i) entries.push_back({"block" + std::to_string(i) + ".bin", {}, 8 * kMiB - 1024});
             for (int i = 0; entries.size() < 250; ++i) entries.push_back({"tiny" + std::to_string(i) + ".txt", "x"});
             writeZip(zip, entries);
         }},
        // 766 bytes zipped, and one decode took 4.35 s in the frame that showed the thumbnail.
        {"4,000 scans at 4096x4096",
         [](const fs::path& zip) { writeZip(zip, withPicture(withScans(progressiveJpeg(4096, 4096), 4000))); }},
        {"4,000 scans at 3840x2160",
         [](const fs::path& zip) { writeZip(zip, withPicture(withScans(progressiveJpeg(3840, 2160), 4000))); }},
        {"a real JPEG at 3840x2160",
         [](const fs::path& zip) { writeZip(zip, withPicture(progressiveJpeg(3840, 2160))); }},
        {"an AppName of 200,000 characters",
         [](const fs::path& zip) { writeZip(zip, goodEntries(adsJson(1, std::string(200000, 'W')))); }},
    };
}

// ---- running one in a child -------------------------------------------------------------------

struct Result {
    double worstMs = 0;
    char worstAt[32] = "-";
    double startMs = 0;    // the title's first frame, scene load included
    double restartMs = 0;  // the same at a second start on the data folder the run left
    long frames = 0;
    double medianMs = 0;  // the floor the worst frame stands on: drawing, the title's own work
    // Opening the install question is a scene load that costs the same whatever the catalogue;
    // it is timed on its own and held to the good catalogue's, the rest to the goal.
    double questionMs = 0;
    int pictures = 0;  // thumbnails showing a picture once the catalogue is in
    bool ran = false;  // every phase ran, whatever the catalogue did
    char outcome[96] = "";
};

class FrameTimer {
public:
    explicit FrameTimer(Result& r) : r_(r) {}
    // Times one frame of work, `extra` included (what a scene would do within that frame).
    void frame(sky::Engine& e, const char* phase, const std::function<void()>& extra = {}) {
        const auto t0 = Clock::now();
        if (extra) extra();
        e.frame(1.0 / 60);
        note(std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), phase);
    }
    ~FrameTimer() {
        if (times_.empty()) return;
        std::nth_element(times_.begin(), times_.begin() + long(times_.size() / 2), times_.end());
        r_.medianMs = times_[times_.size() / 2];
    }
    void note(double ms, const char* phase) {
        ++r_.frames;
        times_.push_back(ms);
        if (std::string_view(phase) == "install question") {
            r_.questionMs = std::max(r_.questionMs, ms);
        } else if (ms > r_.worstMs) {
            r_.worstMs = ms;
            std::snprintf(r_.worstAt, sizeof r_.worstAt, "%s", phase);
        }
    }

private:
    Result& r_;
    std::vector<double> times_;
};

// The engine of the game program, with `canvas` (outliving it) to draw on.
std::unique_ptr<sky::Engine> makeEngine(const fs::path& data, const std::string& baseUrl,
                                        std::unique_ptr<sky::Canvas>& canvas) {
    sky::ZebAdsClientTestAccess::resetStatics();
    auto e = std::make_unique<sky::Engine>(sky::EngineOptions{data, 7, {540, 960}}, sky::headlessServices(data));
    sky::registerGame(*e);
    sky::ZebAdsClient::service.baseUrl = baseUrl;
    sky::ZebAdsClient::service.appId = "skypop";
    e->setImageDecoder(sky::createImageDecoder());
    e->setPictureLoading(sky::PictureLoader::Pace::OnWorker);  // as a window does
    // Drawn as a window would be, so text and pictures cost what they cost on screen.
    canvas = sky::createCanvas(e->sprites(), 540, 960);
    e->setRenderer(canvas.get());
    return e;
}

// The line that ends a download, or else the last one logged (a catalogue refused on the way
// says why); empty while neither is there.
std::string downloadEnd(const sky::test::KeptLines& kept) {
    const std::vector<std::string> lines = kept.lines();
    for (const std::string& l : lines)
        if (l.starts_with("Will check again for ad updates") || l.starts_with("Error while downloading ads")) return l;
    return {};
}

bool downloading(sky::Engine& e) {
    for (sky::ObjectHandle h : e.sceneObjects()) {
        const auto* client = e.component<sky::ZebAdsClient>(h);
        if (client && (client->isDownloading || sky::ZebAdsClientTestAccess::isInstalling(*client))) return true;
    }
    return false;
}

double timedStart(sky::Engine& e) {
    const auto t0 = Clock::now();
    e.loadSceneNow("Home");
    e.frame(1.0 / 60);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void runCatalogue(const fs::path& zip, const fs::path& data, Result& r) {
    FrameTimer timer(r);
    sky::test::TestHttpServer server;
    server.answer(200, sky::test::readAll(zip));
    std::unique_ptr<sky::Canvas> canvas;
    auto e = makeEngine(data, server.baseUrl(), canvas);
    const sky::test::KeptLines kept(e->log());
    r.startMs = timedStart(*e);

    // Taken in when the client says so, or once no client has been downloading for a while.
    const auto deadline = Clock::now() + std::chrono::duration<double>(kDownloadSeconds);
    std::string end;
    for (int idle = 0; end.empty() && Clock::now() < deadline && idle < kSettleFrames;) {
        timer.frame(*e, "download and unpack");
        end = downloadEnd(kept);
        idle = downloading(*e) ? 0 : idle + 1;
    }
    if (end.empty()) end = kept.lines().empty() ? "no answer within the time cap" : kept.lines().back();
    // The pictures are decoded off the frame: the thumbnails are given a while to show them.
    auto pictures = [&] {
        int shown = 0;
        for (sky::ObjectHandle h : e->sceneObjects()) {
            if (!e->component<sky::ZebThumbAd>(h)) continue;
            const auto* image = e->component<sky::UIImage>(h);
            const auto* renderer = e->spriteRenderer(h);
            shown += (image && image->sprite()) || (!image && renderer && renderer->sprite);
        }
        return shown;
    };
    const auto shownBy = Clock::now() + std::chrono::seconds(2);
    for (int i = 0; i < kSettleFrames; ++i) timer.frame(*e, "thumbnails");
    while (pictures() < 2 && Clock::now() < shownBy) {
        timer.frame(*e, "thumbnails");
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a window's pace
    }
    r.pictures = pictures();
    for (int refill = 0; refill < 2; ++refill) {
        timer.frame(*e, "queue refill", [] {
            sky::ZebAdsClient::thumbAds.clear();
            sky::ZebAdsClient::ZebAdsRefresh.raise();
        });
        for (int i = 0; i < 10; ++i) timer.frame(*e, "after a refill");
    }
    if (sky::ObjectHandle thumb = e->find("ZebThumbAd"); thumb && e->mainCamera()) {
        const sky::Vec3 s = e->mainCamera()->worldToScreen(e->worldPosition(thumb));
        timer.frame(*e, "install question", [&] { e->pointerDown(1, {s.x, s.y}); });
        timer.frame(*e, "install question", [&] { e->pointerUp(1, {s.x, s.y}); });
        for (int i = 0; i < kSettleFrames; ++i) timer.frame(*e, "install question");
    }
    std::snprintf(r.outcome, sizeof r.outcome, "%s", sky::printable(end).substr(0, sizeof r.outcome - 1).c_str());
    e.reset();
    canvas.reset();

    // The next start finds the catalogue in the folder and the check time stored.
    e = makeEngine(data, server.baseUrl(), canvas);
    r.restartMs = timedStart(*e);
    for (int i = 0; i < kSettleFrames; ++i) timer.frame(*e, "after a restart");
    r.ran = true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> only(argv + 1, argv + argc);
    // The game's art in the source tree, unless told otherwise.
    ::setenv(sky::kAssetFolderVariable, SKYPOP_ASSET_DIR, 0);
    const fs::path root = fs::temp_directory_path() / ("skypop-catalogue-frames-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::printf("%-34s %9s %10s  %-20s %11s %9s %9s %8s %8s  %s\n", "catalogue", "median ms", "worst ms", "worst at",
                "question ms", "start ms", "again ms", "peak MB", "pictures", "outcome");
    bool allUnder = true, questionsAlike = true;
    double goodQuestionMs = 0;
    int index = 0;
    for (const Catalogue& c : catalogues()) {
        ++index;
        bool wanted = only.empty();
        for (const std::string& w : only) wanted = wanted || std::string(c.name).find(w) != std::string::npos;
        if (!wanted) continue;
        const fs::path zip = root / ("catalogue" + std::to_string(index) + ".zip");
        const auto made = Clock::now();
        // Built in a process of its own: what building takes would stay in this one's heap and
        // count in the peak memory of every catalogue after it.
        if (const pid_t builder = ::fork(); builder == 0) {
            try {
                c.make(zip);
            } catch (const std::exception& x) {
                std::fprintf(stderr, "%s: %s\n", c.name, x.what());
                ::_exit(1);
            }
            ::_exit(0);
        } else if (int built = 0; ::waitpid(builder, &built, 0) != builder || !WIFEXITED(built) || WEXITSTATUS(built)) {
            return 1;
        }
        std::fprintf(stderr, "%s: %.1f MB archive made in %.1f s\n", c.name, double(fs::file_size(zip)) / 1e6,
                     std::chrono::duration<double>(Clock::now() - made).count());
        std::fflush(stdout);

        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return 1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            ::alarm(kChildAlarmSeconds);
            // The client names every entry on standard output: 10,000 lines are no table.
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(3);
            Result r;
            try {
                runCatalogue(zip, root / ("data" + std::to_string(index)), r);
            } catch (const std::exception& x) {
                std::snprintf(r.outcome, sizeof r.outcome, "bench error: %s", x.what());
            }
            const ssize_t n = ::write(pipeFds[1], &r, sizeof r);
            ::_exit(n == ssize_t(sizeof r) ? 0 : 3);
        }
        ::close(pipeFds[1]);
        Result r;
        const bool got = ::read(pipeFds[0], &r, sizeof r) == ssize_t(sizeof r);
        ::close(pipeFds[0]);
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        if (!got) {
            std::snprintf(r.outcome, sizeof r.outcome, "%s",
                          WIFSIGNALED(status) ? (std::string("ended by signal ") + strsignal(WTERMSIG(status))).c_str()
                                              : "ended without a result");
            r.worstMs = -1;
        }
        allUnder = allUnder && got && r.ran && r.worstMs < kGoalMs;
        if (index == 1) goodQuestionMs = r.questionMs;
        questionsAlike = questionsAlike && got && r.questionMs <= kQuestionSlack * goodQuestionMs;
        std::printf("%-34s %9.1f %10.1f  %-20s %11.1f %9.1f %9.1f %8.0f %8d  %s\n", c.name, r.medianMs, r.worstMs, r.worstAt,
                    r.questionMs, r.startMs, r.restartMs, double(usage.ru_maxrss) / 1024, r.pictures, r.outcome);
        std::fflush(stdout);
        std::error_code ec;
        fs::remove_all(root / ("data" + std::to_string(index)), ec);
        fs::remove(zip, ec);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    std::printf("every worst frame of catalogue work under %.0f ms: %s\n", kGoalMs, allUnder ? "yes" : "no");
    std::printf("every install question within %.1fx of the good catalogue's: %s\n", kQuestionSlack,
                questionsAlike ? "yes" : "no");
    return 0;
}
