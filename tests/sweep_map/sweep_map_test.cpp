// The map draws each variant in the cell that a click there gives back, in its outcome's colour,
// and leaves cells of unfinished variants blank.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QGuiApplication>

#include "sweep_map/sweep_map.hpp"

namespace vantorel {
namespace {

SweepPlan grid(std::vector<const char*> specs) {
    SweepPlan plan;
    for (const char* spec : specs) {
        plan.vary.push_back(parse_vary_spec(spec));
    }
    plan.years = 10;
    return plan;
}

TEST(SweepMap, EachVariantIsDrawnWhereAClickFindsIt) {
    for (const SweepPlan& plan :
         {grid({"a.velocity=1:2:3", "b.eccentricity=0:0.5:4"}), grid({"a.mass=1:2:5"})}) {
        SweepResults results(static_cast<std::size_t>(plan.variant_count()));
        // Every outcome in turn, the last variant left unfinished.
        for (std::int64_t index = 0; index + 1 < plan.variant_count(); ++index) {
            VariantResult result;
            result.index = index;
            result.values = plan.values(index);
            result.outcome = kOutcomes[static_cast<std::size_t>(index) % 4];
            if (result.outcome != Outcome::survived) {
                result.event_seconds = 0.0; // the deepest shade
            }
            results[static_cast<std::size_t>(index)] = result;
        }
        const QImage map = draw_sweep_map(plan, results, sweep_map_size(plan));
        ASSERT_EQ(map.size(), sweep_map_size(plan));
        // Walk a lattice over the map; a point well inside a cell names a variant, and the
        // colours seen for one outcome must be one, for different outcomes different.
        std::map<int, std::set<QRgb>> colours;
        std::set<std::int64_t> seen;
        const auto at = [&](int x, int y) {
            return sweep_map_variant_at(plan, map.size(), QPoint(x, y));
        };
        for (int y = 4; y < map.height() - 4; y += 5) {
            for (int x = 4; x < map.width() - 4; x += 5) {
                const std::int64_t index = at(x, y);
                if (index < 0 || at(x - 4, y) != index || at(x + 4, y) != index ||
                    at(x, y - 4) != index || at(x, y + 4) != index) {
                    continue;
                }
                ASSERT_LT(index, plan.variant_count());
                seen.insert(index);
                const auto& result = results[static_cast<std::size_t>(index)];
                colours[result ? static_cast<int>(result->outcome) : -1].insert(map.pixel(x, y));
            }
        }
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), plan.variant_count());
        std::set<QRgb> distinct;
        for (const auto& [outcome, found] : colours) {
            EXPECT_EQ(found.size(), 1u) << "outcome " << outcome;
            distinct.insert(*found.begin());
        }
        EXPECT_EQ(distinct.size(), 5u);
        EXPECT_EQ(colours[-1], std::set<QRgb>{qRgb(255, 255, 255)});
        EXPECT_EQ(sweep_map_variant_at(plan, map.size(), QPoint(2, 2)), -1);
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
