// The editor's side of the live link, kept in step with the edit model:
// every track the model changes goes to the linked demos that hold it (only
// the keys that differ from what the demo holds), a track a demo asks for
// that the editor lacks is taken in with the demo's keys, and a track the
// editor no longer has is forgotten by the demo. A demo that links is moved
// to the editor's position and paused or played as the editor is; its
// position and a pause it makes itself come back to the editor.
#pragma once

#include "sync/link/EditorLink.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EditModel;

class LinkBridge final : private EditorLinkEvents {
public:
    // Listens on the address and port (EditorLink's rules); null with the
    // reason in error.
    static std::unique_ptr<LinkBridge> Listen(EditModel &model, const EditorLinkSettings &settings,
                                              std::string &error);

    // Once per frame after the frame's edits. row: the editor's played row
    // now, for demos that link.
    void Update(double now, int32_t row);

    size_t LinkedCount() const { return link_->GreetedCount(); }
    uint16_t Port() const { return link_->Port(); }
    // False when demos are linked and none of them asks for the track (a
    // track only their files hold is not asked for).
    bool Asked(std::string_view name) const;

    // The editor's requests to every linked demo. Seeks close together go
    // as one, the last.
    void Seek(int32_t row, double now);
    void SetPaused(bool paused);

    // The first linked demo's position, when it reported one since the last
    // call; after a seek, reports from before the demo got there are passed
    // over for a moment.
    std::optional<double> TakePosition();
    // A pause (true) or play (false) a demo made itself.
    std::optional<bool> TakePauseRequest() { return std::exchange(pauseRequest_, std::nullopt); }
    // Lines for the status: demos linked, gone, turned away.
    std::vector<std::string> TakeLines() { return std::exchange(lines_, {}); }

private:
    LinkBridge(EditModel &model, std::unique_ptr<EditorLink> link);

    void Joined(LinkedHost &host) override;
    void Left(LinkedHost &host, std::string_view why) override;
    void TrackAnnounced(LinkedHost &host, uint32_t track) override;
    void PositionReported(LinkedHost &host) override;
    void Saved(LinkedHost &host, bool ok, std::string_view message) override;

    // Tracks announced by a demo that has announced all it uses, with their
    // keys: taken in or brought in step. Those that cannot be yet stay.
    void SettleAnnounced();
    void SendChangedTracks();
    // The demo's track made to hold the editor's keys of the same name.
    void BringInStep(LinkedHost &host, uint32_t track);
    LinkedHost *FindHost(uint32_t id) const;
    void SendSeek();

    EditModel &model_;
    std::unique_ptr<EditorLink> link_;
    double now_ = 0.0;
    int32_t row_ = 0;
    bool paused_ = true;
    // Announced tracks not yet settled, by demo id.
    std::map<uint32_t, std::vector<uint32_t>> announced_;
    std::map<uint32_t, bool> reportedPaused_;
    std::optional<double> position_;
    std::optional<int32_t> pendingSeek_;
    double seekSent_ = -1.0;
    std::optional<int32_t> seekTarget_;
    double seekAt_ = 0.0;
    std::optional<bool> pauseRequest_;
    std::vector<std::string> lines_;
};
