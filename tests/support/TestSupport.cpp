#include "support/TestSupport.h"

namespace test {

TempSettingsFile::TempSettingsFile() = default;

} // namespace test
