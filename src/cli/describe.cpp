// vantorel-cli describe INPUT ID: the details title and body of one object, as the panel shows them.

#include <iostream>
#include <stdexcept>

#include "cli/commands.hpp"
#include "universe/model/model.hpp"
#include "universe/view/details_report.hpp"

namespace vantorel::cli {

int describe(Args args) {
    if (args.size() != 2) {
        throw UsageError("describe takes exactly two arguments, INPUT and ID");
    }
    const SystemModel system = SystemModel::load(args[0]);
    const CelestialObject* object = system.object_by_id(args[1]);
    if (object == nullptr) {
        throw std::runtime_error("No object with id '" + args[1] + "'.");
    }
    const DetailsText details = object_details(*object, system);
    std::cout << details.title << '\n' << details.body << '\n';
    return 0;
}

} // namespace vantorel::cli
