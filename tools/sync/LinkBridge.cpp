#include "tools/sync/LinkBridge.h"

#include "tools/sync/EditModel.h"

#include <algorithm>
#include <cmath>

namespace {

// After a seek, a demo's reports are passed over until one comes from where
// it was sent (up to this many rows after it), for at most kSeekSettles
// seconds: those before were on their way before the demo moved.
constexpr double kSeekReach = 8.0;
constexpr double kSeekSettles = 10.0;
// Seeks go out at most this often, the latest one at a time: a demo may take
// a while to move its music, and a key held down moves the cursor each frame.
constexpr double kSeekInterval = 0.15;

} // namespace

std::unique_ptr<LinkBridge> LinkBridge::Listen(EditModel &model, const EditorLinkSettings &settings,
                                               std::string &error)
{
    std::unique_ptr<EditorLink> link = EditorLink::Listen(settings, error);
    if (link == nullptr)
        return nullptr;
    return std::unique_ptr<LinkBridge>(new LinkBridge(model, std::move(link)));
}

LinkBridge::LinkBridge(EditModel &model, std::unique_ptr<EditorLink> link) : model_(model), link_(std::move(link))
{
}

void LinkBridge::Update(double now, int32_t row)
{
    now_ = now;
    row_ = row;
    SendSeek();
    link_->Update(*this);
    SettleAnnounced();
    SendChangedTracks();
}

bool LinkBridge::Asked(std::string_view name) const
{
    bool anyLinked = false;
    for (const std::unique_ptr<LinkedHost> &host : link_->Hosts()) {
        if (!host->Greeted())
            continue;
        anyLinked = true;
        const uint32_t track = host->FindTrack(name);
        if (track != kNoTrack && host->Tracks()[track].asked)
            return true;
    }
    return !anyLinked;
}

void LinkBridge::Seek(int32_t row, double now)
{
    row_ = row;
    now_ = now;
    pendingSeek_ = std::max(row, 0);
    seekTarget_ = row;
    seekAt_ = now;
    position_.reset();
    SendSeek();
}

void LinkBridge::SendSeek()
{
    if (!pendingSeek_ || now_ - seekSent_ < kSeekInterval)
        return;
    link_->Seek(uint32_t(*pendingSeek_));
    seekSent_ = now_;
    pendingSeek_.reset();
}

void LinkBridge::SetPaused(bool paused)
{
    paused_ = paused;
    link_->SetPaused(paused);
}

std::optional<double> LinkBridge::TakePosition()
{
    if (position_ && seekTarget_) {
        const double after = *position_ - *seekTarget_;
        if ((after >= -1.0 && after <= kSeekReach) || now_ - seekAt_ >= kSeekSettles)
            seekTarget_.reset();
        else
            position_.reset();
    }
    return std::exchange(position_, std::nullopt);
}

LinkedHost *LinkBridge::FindHost(uint32_t id) const
{
    for (const std::unique_ptr<LinkedHost> &host : link_->Hosts())
        if (host->Id() == id)
            return host.get();
    return nullptr;
}

// ---------------------------------------------------------------- What demos say

void LinkBridge::Joined(LinkedHost &host)
{
    lines_.push_back("a demo linked from " + host.Peer());
    host.Seek(uint32_t(std::max(row_, 0)));
    host.SetPaused(paused_);
    seekTarget_ = row_;
    seekAt_ = now_;
}

void LinkBridge::Left(LinkedHost &host, std::string_view why)
{
    lines_.push_back("the demo at " + host.Peer() + " " + std::string(why));
    announced_.erase(host.Id());
    reportedPaused_.erase(host.Id());
}

void LinkBridge::TrackAnnounced(LinkedHost &host, uint32_t track)
{
    announced_[host.Id()].push_back(track);
}

void LinkBridge::PositionReported(LinkedHost &host)
{
    const auto &hosts = link_->Hosts();
    const auto first = std::find_if(hosts.begin(), hosts.end(), [](const auto &linked) { return linked->Greeted(); });
    if (first != hosts.end() && first->get() == &host)
        position_ = host.PlayedRow();
    const auto reported = reportedPaused_.find(host.Id());
    if (reported != reportedPaused_.end() && reported->second != host.Paused() && host.Paused() != paused_) {
        pauseRequest_ = host.Paused();
        SetPaused(host.Paused());
    }
    reportedPaused_[host.Id()] = host.Paused();
}

void LinkBridge::Saved(LinkedHost &host, bool ok, std::string_view message)
{
    lines_.push_back("the demo at " + host.Peer() + (ok ? " saved " : " did not save: ") + std::string(message));
}

// ---------------------------------------------------------------- Keeping demos in step

void LinkBridge::SettleAnnounced()
{
    for (auto &[id, tracks] : announced_) {
        LinkedHost *host = FindHost(id);
        if (host == nullptr || tracks.empty() || !host->Announced())
            continue;
        std::erase_if(tracks, [&](uint32_t track) {
            const HostTrack &announced = host->Tracks()[track];
            // A track the demo only holds in its file is not taken in: the
            // editor may have removed it.
            if (announced.asked && model_.FindColumn(announced.name) == kNoColumn &&
                !model_.AdoptTrack(announced.name, announced.keys))
                return !model_.Dragging(); // tried again after the drag; an unusable name is dropped
            BringInStep(*host, track);
            return true;
        });
    }
}

void LinkBridge::SendChangedTracks()
{
    for (const std::string &name : model_.TakeChangedTracks())
        for (const std::unique_ptr<LinkedHost> &host : link_->Hosts()) {
            const uint32_t track = host->Greeted() ? host->FindTrack(name) : kNoTrack;
            if (track != kNoTrack)
                BringInStep(*host, track);
        }
}

void LinkBridge::BringInStep(LinkedHost &host, uint32_t track)
{
    const HostTrack &theirs = host.Tracks()[track];
    const size_t column = model_.FindColumn(theirs.name);
    if (column == kNoColumn) {
        if (!theirs.keys.empty())
            host.ForgetTrack(track);
        return;
    }
    const std::vector<SyncKey> &ours = model_.Column(column).Keys();
    // Both lists are in position order: walk them together. Their keys are
    // copied first, as each request changes the demo's record of them.
    const std::vector<SyncKey> held = theirs.keys;
    size_t i = 0, j = 0;
    while (i < ours.size() || j < held.size()) {
        if (j == held.size() || (i < ours.size() && ours[i].position < held[j].position)) {
            host.SetKey(track, ours[i++]);
        } else if (i == ours.size() || held[j].position < ours[i].position) {
            host.DeleteKey(track, held[j++].position);
        } else {
            if (!(ours[i] == held[j]))
                host.SetKey(track, ours[i]);
            ++i;
            ++j;
        }
    }
}
