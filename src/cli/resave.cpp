// vantorel-cli resave INPUT OUTPUT: load a system file and write it back as File / Save does.

#include "cli/commands.hpp"
#include "universe/model/model.hpp"

namespace vantorel::cli {

int resave(Args args) {
    if (args.size() != 2) {
        throw UsageError("resave takes exactly two arguments, INPUT and OUTPUT");
    }
    SystemModel::load(args[0]).save(args[1]);
    return 0;
}

} // namespace vantorel::cli
