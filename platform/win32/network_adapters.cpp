#include "platform/network_adapters.h"

#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>

#include <vector>

namespace platform {

namespace {

using get_adapters_info_f = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);

// Loaded on first use and kept: the IP helper is not linked, so the program starts without it.
HMODULE ip_helper() {
  static HMODULE module = LoadLibraryA("iphlpapi.dll");
  return module;
}

}  // namespace

AdapterScan list_network_adapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  HMODULE module = ip_helper();
  if (!module) return AdapterScan::no_library;
  const auto get_adapters_info =
      reinterpret_cast<get_adapters_info_f>(
          reinterpret_cast<void*>(GetProcAddress(module, "GetAdaptersInfo")));
  if (!get_adapters_info) return AdapterScan::no_function;

  // One adapter's record first; the system says how much the whole list needs.
  std::vector<unsigned char> buffer(sizeof(IP_ADAPTER_INFO));
  ULONG size = 0;
  ULONG result = get_adapters_info(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  if (result == ERROR_BUFFER_OVERFLOW) {
    buffer.assign(size, 0);
    result = get_adapters_info(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return AdapterScan::failed;

  for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data()); info;
       info = info->Next) {
    NetworkAdapter adapter;
    adapter.name = info->AdapterName;
    for (const IP_ADDR_STRING* address = &info->IpAddressList; address; address = address->Next) {
      adapter.addresses.push_back({address->IpAddress.String, address->IpMask.String});
    }
    adapter.gateway = info->GatewayList.IpAddress.String;
    adapters.push_back(std::move(adapter));
  }
  return AdapterScan::ok;
}

}  // namespace platform
