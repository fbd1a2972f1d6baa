/*
 * Runs runTrayFlashLoop on a BackgroundWorkers thread against a fake tray that records every image
 * it is given. The test thread flips the shared flashing flag and then checks the recorded
 * sequence: nothing while idle or while the icon is missing, alternating frames that start with
 * the alternate image, a normal image at the end, and a quick return when stopped.
 */
#include "tray/tray_flash_loop.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace ovix;
using namespace std::chrono_literals;

namespace {

class FakeTray : public TrayImageSink {
public:
    // exists is atomic because the loop thread reads it while the test thread changes it.
    bool iconExists() override { return exists.load(); }
    void setImage(TrayImage image) override
    {
        std::lock_guard lock(mutex);
        images.push_back(image);
    }
    std::vector<TrayImage> taken()
    {
        std::lock_guard lock(mutex);
        // Hands back the recorded images and empties the list, so each check sees only the frames
        // recorded since the previous call.
        return std::exchange(images, {});
    }

    std::atomic<bool> exists{true};
    std::mutex mutex;
    std::vector<TrayImage> images;
};

// The loop on its own thread with short intervals: 20 ms while flashing, 10 ms otherwise.
struct Loop {
    TrayFlashState state;
    FakeTray tray;
    BackgroundWorkers workers;

    Loop()
    {
        workers.spawn([this](const StopSignal &stop) { runTrayFlashLoop(state, tray, stop, {20ms, 10ms}); });
    }
    // The join happens before any member is destroyed, so the loop never touches a state or tray
    // that is already gone.
    ~Loop() { workers.stopAndJoin(); }
};

} // namespace

TEST(TrayFlashLoop, AlternatesWhileFlashingAndEndsOnTheNormalImage)
{
    Loop loop;
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(loop.tray.taken().empty()) << "nothing changes while not flashing";

    loop.state.flashing = true;
    std::this_thread::sleep_for(130ms);
    loop.state.flashing = false;
    std::this_thread::sleep_for(60ms);
    // Stopping the worker first makes the recorded list final.
    loop.workers.stopAndJoin();

    const std::vector<TrayImage> images = loop.tray.taken();
    ASSERT_GE(images.size(), 4u);
    // The last pair is skipped because the closing normal image may follow a normal flash frame.
    // The size check above also keeps size() - 1 from wrapping around.
    for (std::size_t i = 0; i + 1 < images.size() - 1; ++i)
        EXPECT_NE(images[i], images[i + 1]) << "frames must alternate, at " << i;
    EXPECT_EQ(images.front(), TrayImage::Alternate);
    EXPECT_EQ(images.back(), TrayImage::Normal);
}

TEST(TrayFlashLoop, ShortFlashShowsAtMostOneAlternateFrame)
{
    Loop loop;
    loop.state.flashing = true;
    // 12 ms is shorter than one 20 ms flash interval, so at most one alternate frame may appear.
    std::this_thread::sleep_for(12ms);
    loop.state.flashing = false;
    std::this_thread::sleep_for(60ms);
    loop.workers.stopAndJoin();
    const std::vector<TrayImage> images = loop.tray.taken();
    EXPECT_LE(std::count(images.begin(), images.end(), TrayImage::Alternate), 1);
    if (!images.empty())
        EXPECT_EQ(images.back(), TrayImage::Normal);
}

TEST(TrayFlashLoop, KeepsPollingWhileTheIconIsMissing)
{
    Loop loop;
    loop.tray.exists = false;
    loop.state.flashing = true;
    std::this_thread::sleep_for(60ms);
    EXPECT_TRUE(loop.tray.taken().empty());
    loop.tray.exists = true;
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(loop.tray.taken().empty());
}

TEST(TrayFlashLoop, StopsPromptlyOnShutdown)
{
    TrayFlashState state;
    FakeTray tray;
    BackgroundWorkers workers;
    // This uses the default intervals, so returning within 200 ms shows the loop wakes on stop
    // instead of sleeping out its interval.
    workers.spawn([&](const StopSignal &stop) { runTrayFlashLoop(state, tray, stop); }); // real intervals
    const auto start = std::chrono::steady_clock::now();
    workers.stopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
}
