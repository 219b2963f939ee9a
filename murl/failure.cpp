#include "murl/failure.h"

namespace murl {

int report(const failure& error, std::ostream& err) {
    err << "murl: " << error.what() << '\n' << std::flush;
    return error.code();
}

}  // namespace murl
