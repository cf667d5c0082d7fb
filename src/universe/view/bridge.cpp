#include "universe/view/bridge.hpp"

namespace vantorel {

namespace {

QString channel_text(const Json& document) {
    return QString::fromStdString(to_channel_text(document));
}

} // namespace

RendererBridge::RendererBridge(QObject* parent) : QObject(parent) {}

void RendererBridge::send_system(const Json& payload) {
    send_system_text(to_channel_text(payload));
}

void RendererBridge::send_system_text(std::string_view payload_text) {
    _pending_payload =
        QString::fromUtf8(payload_text.data(), static_cast<qsizetype>(payload_text.size()));
    if (_ready)
        emit systemChanged(_pending_payload);
}

void RendererBridge::focus(const QString& object_id) {
    if (_ready)
        emit focusRequested(object_id);
}

void RendererBridge::look_at(const QString& object_id) {
    if (_ready)
        emit lookAtRequested(object_id);
}

void RendererBridge::set_speed(double speed) {
    if (_ready)
        emit speedChanged(speed);
}

void RendererBridge::follow(const QString& object_id, bool enabled) {
    _follow_object_id = object_id;
    _follow_enabled = enabled;
    if (_ready)
        emit followRequested(_follow_object_id, _follow_enabled);
}

void RendererBridge::set_gravity_mode(bool enabled) {
    _gravity_mode = enabled;
    if (_ready)
        emit gravityModeChanged(_gravity_mode);
}

void RendererBridge::set_orbit_lines_visible(bool visible) {
    _orbit_lines_visible = visible;
    if (_ready)
        emit orbitLinesVisibleChanged(_orbit_lines_visible);
}

void RendererBridge::set_gravity_trails_visible(bool visible) {
    _gravity_trails_visible = visible;
    if (_ready)
        emit gravityTrailsVisibleChanged(_gravity_trails_visible);
}

void RendererBridge::clear_gravity_trails() {
    if (_ready)
        emit gravityTrailsClearRequested();
}

void RendererBridge::reset_interaction() {
    if (_ready)
        emit interactionResetRequested();
}

void RendererBridge::send_gravity_state(const Json& state) {
    _pending_gravity_state = channel_text(state);
    if (_ready && _gravity_mode)
        emit gravityStateChanged(_pending_gravity_state);
}

void RendererBridge::set_render_quality(const QString& quality) {
    _render_quality = quality;
    if (_ready)
        emit renderQualityChanged(_render_quality);
}

bool RendererBridge::request_export_frame(const Json& request) {
    if (!_ready)
        return false;
    emit exportFrameRequested(channel_text(request));
    return true;
}

void RendererBridge::finish_export() {
    if (_ready)
        emit exportFinished();
}

void RendererBridge::mark_not_ready() {
    _ready = false;
}

void RendererBridge::renderer_ready() {
    _ready = true;
    emit rendererMessage(QStringLiteral("Renderer bridge online"));
    // The page starts with its own choice: only an override is news to it, and it comes before
    // the system so that the system is built once, in that quality.
    if (_render_quality != QStringLiteral("automatic"))
        emit renderQualityChanged(_render_quality);
    if (!_pending_payload.isEmpty())
        emit systemChanged(_pending_payload);
    if (_follow_enabled && !_follow_object_id.isEmpty())
        emit followRequested(_follow_object_id, true);
    emit orbitLinesVisibleChanged(_orbit_lines_visible);
    emit gravityTrailsVisibleChanged(_gravity_trails_visible);
    if (_gravity_mode) {
        emit gravityModeChanged(true);
        if (!_pending_gravity_state.isEmpty())
            emit gravityStateChanged(_pending_gravity_state);
    }
}

void RendererBridge::select_object(const QString& object_id) {
    emit selectionChanged(object_id);
}

void RendererBridge::log(const QString& message) {
    emit rendererMessage(message);
}

void RendererBridge::report_automatic_quality(const QString& quality) {
    emit automaticQualityReported(quality);
}

void RendererBridge::export_frame_ready(int id, const QString& base64) {
    emit exportFrameArrived(id, QByteArray::fromBase64(base64.toLatin1()));
}

void RendererBridge::export_frame_failed(int id, const QString& message) {
    emit exportFrameFailed(id, message);
}

} // namespace vantorel
