// The editor's side of the live link kept in step with the edit model, in
// one process: a host session in edit mode on a beat grid (as a demo runs
// it) linked to the bridge over loopback. Edits, removals and undos reach
// the host's tracks; a track the host asks for is taken in, one its file
// only holds is not and is marked as not asked; seeks and pauses reach the
// host, close seeks as one, and the host's position comes back.
#include "EditorTestSupport.h"
#include "support/TempDir.h"
#include "sync/Session.h"
#include "tools/sync/LinkBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

class LinkBridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The file both ends open: a asked for by the host, b only in its file.
        SyncDocument document = MakeDocument(
            TestGrid(), {{"a", {GridKey(0, 1, KeyType::Linear), GridKey(8, 2, KeyType::Linear)}},
                         {"b", {GridKey(4, 3, KeyType::Step)}}});
        ASSERT_TRUE(WriteSyncFile(folder_.file("demo.sync"), document).ok);
        model_ = std::make_unique<EditModel>(std::move(document));
        EditorLinkSettings settings;
        settings.port = 0; // any free port
        settings.quiet = true;
        std::string error;
        bridge_ = LinkBridge::Listen(*model_, settings, error);
        ASSERT_NE(bridge_, nullptr) << error;

        SessionSettings host;
        host.mode = SyncMode::Edit;
        host.fileName = folder_.file("demo.sync");
        host.stream = true;
        host.grid = TestGrid().Grid();
        host.editorPort = bridge_->Port();
        host.quiet = true;
        OpenOutcome outcome;
        demo_ = SyncSession::Open(host, outcome);
        ASSERT_NE(demo_, nullptr) << outcome.messages;
        a_ = demo_->GetTrack("a");
        wanted_ = demo_->GetTrack("new:fov");
        b_ = demo_->Document().tracks.Find("b");
        ASSERT_TRUE(Until([&] { return model_->FindColumn("new:fov") != kNoColumn; })) << "linked and settled";
    }

    // Both ends' updates until done holds (at most 20 s of them).
    bool Until(const std::function<bool()> &done)
    {
        for (int round = 0; round < 4000; ++round) {
            now_ += 0.005;
            bridge_->Update(now_, 0);
            demo_->Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    const std::vector<SyncKey> &DemoKeys(uint32_t track) const { return demo_->Document().tracks.At(track).Keys(); }

    TempDir folder_;
    std::unique_ptr<EditModel> model_;
    std::unique_ptr<LinkBridge> bridge_;
    std::unique_ptr<SyncSession> demo_;
    uint32_t a_ = kNoTrack, wanted_ = kNoTrack, b_ = kNoTrack;
    double now_ = 0.0;
};

} // namespace

TEST_F(LinkBridgeTest, TracksTheDemoAsksForAreTakenInAndTheOthersMarked)
{
    EXPECT_EQ(bridge_->LinkedCount(), 1u);
    EXPECT_EQ(Dump(*model_), "a: 0=1l 8=2l | b: 4=3s | new:fov:") << "the asked track after the others";
    EXPECT_TRUE(bridge_->Asked("a"));
    EXPECT_TRUE(bridge_->Asked("new:fov"));
    EXPECT_FALSE(bridge_->Asked("b")) << "the demo's file holds it, the demo does not ask for it";
    EXPECT_FALSE(bridge_->Asked("elsewhere"));
}

TEST_F(LinkBridgeTest, EditsRemovalsAndUndosReachTheDemo)
{
    model_->MoveCursorTo({12, 0}, false);
    ASSERT_TRUE(model_->SetValue(5));
    ASSERT_TRUE(Until([&] { return DemoKeys(a_).size() == 3; }));
    EXPECT_EQ(DemoKeys(a_).back(), GridKey(12, 5, KeyType::Linear));

    model_->SelectBlock({0, 8, 0, 0});
    ASSERT_TRUE(model_->MoveBlock(2));
    ASSERT_TRUE(Until([&] { return DemoKeys(a_).front().position.row == 2; }));
    EXPECT_EQ(DemoKeys(a_), (std::vector<SyncKey>{GridKey(2, 1, KeyType::Linear), GridKey(10, 2, KeyType::Linear),
                                                  GridKey(12, 5, KeyType::Linear)}));

    ASSERT_TRUE(model_->RemoveTrack(0));
    ASSERT_TRUE(Until([&] { return DemoKeys(a_).empty(); })) << "a track the editor no longer has is forgotten";
    ASSERT_TRUE(model_->Undo());
    ASSERT_TRUE(Until([&] { return DemoKeys(a_).size() == 3; })) << "and comes back with its keys";

    ASSERT_TRUE(model_->RenameTrack(1, "bass"));
    ASSERT_TRUE(Until([&] { return DemoKeys(b_).empty(); })) << "the old name is gone from the editor";
}

TEST_F(LinkBridgeTest, SeeksAndPausesReachTheDemoAndItsPositionComesBack)
{
    bridge_->Seek(20, now_);
    ASSERT_TRUE(Until([&] { return demo_->PlayedRow() == 20.0; }));
    std::optional<double> reported;
    ASSERT_TRUE(Until([&] { return (reported = bridge_->TakePosition()).has_value(); }));
    EXPECT_EQ(*reported, 20.0);

    // Seeks close together go as one, the last.
    bridge_->Seek(30, now_);
    bridge_->Seek(31, now_);
    bridge_->Seek(32, now_);
    ASSERT_TRUE(Until([&] { return demo_->PlayedRow() == 32.0; }));

    bridge_->SetPaused(true);
    ASSERT_TRUE(Until([&] { return demo_->Paused(); }));
    bridge_->SetPaused(false);
    ASSERT_TRUE(Until([&] { return !demo_->Paused(); }));
    EXPECT_FALSE(bridge_->TakePauseRequest()) << "the editor's own pauses do not come back as the demo's";
}
