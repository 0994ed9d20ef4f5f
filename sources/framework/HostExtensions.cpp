#include "framework/HostExtensions.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace PAVO {

namespace {
std::atomic<bool> filmLightHost{false};
std::mutex allowanceMutex;
std::unordered_map<int32_t, double> allowances;
} // namespace

bool isFilmLightHost() { return filmLightHost.load(); }
void setFilmLightHost(bool on) { filmLightHost.store(on); }

double VramAllowanceTable::allowance(int32_t device) const {
    std::lock_guard<std::mutex> lock(allowanceMutex);
    auto found = allowances.find(device);
    return found == allowances.end() ? 0.0 : found->second;
}

void VramAllowanceTable::setAllowance(int32_t device, double bytes) {
    std::lock_guard<std::mutex> lock(allowanceMutex);
    allowances[device] = bytes;
}

VramAllowanceTable& vramAllowance() {
    static VramAllowanceTable table;
    return table;
}

} // namespace PAVO
