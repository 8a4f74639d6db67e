#pragma once
// The registration of each of the plug-in's component types, one file per type. The module's
// start-up calls them in its fixed order.
namespace utility {

void register_local_playback_type();
void register_local_record_type();
void register_local_recover_type();
void register_local_capture_type();
void register_push_service_type();
void register_device_search_type();
void register_domain_name_service_type();

}  // namespace utility
