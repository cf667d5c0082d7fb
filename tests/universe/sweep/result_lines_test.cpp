// A result line reads back to the same result, so that a resumed or merged sweep writes the
// bytes of an uninterrupted one; anything else is not taken for a result.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "universe/sweep/result_lines.hpp"

namespace vantorel {
namespace {

SweepPlan plan() {
    SweepPlan result;
    result.vary = {parse_vary_spec("moon,1.velocity=0.5:1.5:3"),
                   parse_vary_spec("moon,1.eccentricity=0:0.2:2")};
    result.years = 1;
    return result;
}

TEST(ResultLines, LinesReadBackExactlyAndOthersAreRefused) {
    VariantResult contact;
    contact.index = 5;
    contact.values = plan().values(5);
    contact.outcome = Outcome::contact;
    contact.event_seconds = 1800.0;
    contact.event_bodies = {"planet \"b\"", "moon,1"};
    contact.max_relative_energy_drift = 1e-300;
    contact.min_separation_km = 0.0;
    contact.max_relative_semi_major_axis_change = std::numeric_limits<double>::infinity();
    VariantResult survived;
    survived.index = 0;
    survived.values = plan().values(0);
    survived.min_separation_km = std::numeric_limits<double>::infinity();
    for (const VariantResult& result : {contact, survived}) {
        const std::string line = result_line(plan(), result);
        EXPECT_EQ(parse_result_line(plan(), line), result) << line;
    }
    EXPECT_EQ(result_line(plan(), survived),
              "{\"index\": 0, \"moon,1.velocity\": 0.5, \"moon,1.eccentricity\": 0.0, \"outcome\": "
              "\"survived\", \"event_seconds\": null, \"event_bodies\": null, "
              "\"max_relative_energy_drift\": 0.0, \"min_separation_km\": Infinity, "
              "\"max_relative_semi_major_axis_change\": 0.0}");

    const std::string line = result_line(plan(), contact);
    const std::string refused[] = {
        line.substr(0, line.size() - 1),                   // cut short
        line + " ",                                        // not as written
        std::string(line).replace(line.find("5"), 1, "4"), // another index's values
        std::string(line).replace(line.find("5"), 1, "6"), // beyond the grid
        std::string(line).replace(line.find("contact"), 7, "crashed"),
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(parse_result_line(plan(), text)) << text;
    }
    EXPECT_EQ(csv_header(plan()),
              "index,\"moon,1.velocity\",\"moon,1.eccentricity\",outcome,event_seconds,"
              "event_bodies,max_relative_energy_drift,min_separation_km,"
              "max_relative_semi_major_axis_change");
    EXPECT_EQ(csv_row(plan(), contact),
              "5,1.5,0.2,contact,1800.0,\"planet \"\"b\"\";moon,1\",1e-300,0.0,Infinity");
}

} // namespace
} // namespace vantorel
