// The recording advertising service: what it records, and the rewarded
// video's callback arriving once, on a later frame, inside the boundary.
#include "engine/platform/ads.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(RecordingAds, RewardedVideoAnswersOnALaterFrame) {
    ss::Engine e;
    ss::RecordingAds ads(&e);
    e.add_system(&ads);
    ads.initialise();
    e.frames(1, 0.02f);

    std::vector<std::pair<bool, uint64_t>> answers;  // completed, frame
    auto callback = [&](bool completed, const std::string& advertiser) {
        EXPECT_EQ(advertiser, "recording");
        answers.push_back({completed, e.time().frame});
    };
    ads.show_rewarded_video(callback);
    EXPECT_EQ(ads.open_videos(), 1u);
    e.frames(3, 0.02f);
    EXPECT_TRUE(answers.empty()) << "an open video has not answered";

    ASSERT_TRUE(ads.finish_rewarded(false));
    EXPECT_FALSE(ads.finish_rewarded(true)) << "no video left open";
    EXPECT_TRUE(answers.empty()) << "never from inside the call";
    e.frames(2, 0.02f);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].first);
    EXPECT_EQ(answers[0].second, 5u);

    // With an outcome set, a video closes by itself and answers on the next frame.
    ads.rewarded_outcome = true;
    ads.show_rewarded_video(callback);
    e.frames(2, 0.02f);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].first);
    EXPECT_EQ(answers[1].second, 7u);

    // A callback that fails is caught by the engine's boundary.
    ads.show_rewarded_video([](bool, const std::string&) { throw std::runtime_error("no level"); });
    e.frames(1, 0.02f);
    EXPECT_EQ(e.errors_caught(), 1u);

    ads.show_banner({ss::BannerPosition::Bottom, ss::BannerKind::SmartBanner});
    ads.show_interstitial(ss::AdMoment::Retry);
    ASSERT_TRUE(ads.banner().has_value());
    ads.hide_banner();
    EXPECT_FALSE(ads.banner().has_value());
    EXPECT_EQ(ads.count(ss::AdCall::Kind::RewardedVideo), 3);
    EXPECT_EQ(ads.count(ss::AdCall::Kind::Interstitial), 1);
    EXPECT_TRUE(ads.initialised());
    e.remove_system(&ads);
}
