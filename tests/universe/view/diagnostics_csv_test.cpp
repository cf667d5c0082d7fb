// The CSV text of the gravity diagnostics export.

#include <gtest/gtest.h>

#include <string>

#include "universe/view/diagnostics_csv.hpp"

namespace vantorel {
namespace {

DiagnosticsSample sample(double seconds, double error,
                         std::optional<std::pair<std::string, std::string>> ids,
                         double distance_km) {
    return {seconds, error, std::move(ids), distance_km};
}

TEST(DiagnosticsCsv, HeaderThenOneLinePerSample) {
    DiagnosticsSeries series;
    series.append(sample(0.0, 0.0, std::pair{"sun", "earth"}, 149597870.7));
    series.append(sample(1800.5, -1.25e-10, std::pair{"a,b", "say \"hi\""}, 1e-05));
    DiagnosticsSample last =
        sample(3600.0, 2e20, std::nullopt, std::numeric_limits<double>::infinity());
    last.relative_angular_momentum_error = 3.5e-16;
    series.append(last);

    EXPECT_EQ(diagnostics_csv(series),
              "simulated_seconds,relative_energy_error,closest_pair_first_id,"
              "closest_pair_second_id,distance_km,relative_angular_momentum_error\n"
              "0,0,sun,earth,149597870.7,0\n"
              "1800.5,-1.25e-10,\"a,b\",\"say \"\"hi\"\"\",1e-05,0\n"
              "3600,2e+20,,,inf,3.5e-16\n");
}

TEST(DiagnosticsCsv, EmptySeriesIsTheHeaderAlone) {
    EXPECT_EQ(diagnostics_csv(DiagnosticsSeries()),
              "simulated_seconds,relative_energy_error,closest_pair_first_id,"
              "closest_pair_second_id,distance_km,relative_angular_momentum_error\n");
}

} // namespace
} // namespace vantorel
