#pragma once
// File > Export Image... and Export Video...: the dialogs, the output's name, the progress
// dialog with Cancel, and the exporter that drives the page. The window hands over what the
// export needs as one context; the export reads it and changes nothing of the window's.

#include <filesystem>
#include <functional>
#include <string>

#include <QString>

#include "universe/export/export_plan.hpp"

class QWidget;

namespace vantorel {

class GravityEngine;
class Prompts;
class RendererBridge;
class RunRecord;
class SystemModel;

struct ExportContext {
    QWidget* parent = nullptr;
    Prompts* prompts = nullptr;
    RendererBridge* bridge = nullptr;
    const SystemModel* system = nullptr;    // null: nothing to export
    const GravityEngine* gravity = nullptr; // the laboratory's run; null when there is none
    const RunRecord* record = nullptr;      // that run's record; null when there is none
    std::string scale_mode;
    FrameSize view_size;                // pixels of the 3D view now
    double speed = 1.0;                 // days per second of the live view
    std::filesystem::path start_folder; // where the file dialog opens
    QString suggested_name;             // the file name without extension
    std::function<void(const QString&)> show_status;
};

void export_image(const ExportContext& context);
void export_video(const ExportContext& context);

} // namespace vantorel
