#pragma once
// The details text of one object, as the window's details panel and vantorel-cli show it.

#include <string>

#include "universe/model/model.hpp"

namespace vantorel {

struct DetailsText {
    std::string title; // "{name}  [{type}]"
    std::string body;  // lines joined by line feeds; "No additional data." when there are none
};

// `system` names the parent in the "Parent: " line.
DetailsText object_details(const CelestialObject& object, const SystemModel& system);

} // namespace vantorel
