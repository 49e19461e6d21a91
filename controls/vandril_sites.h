#pragma once
// The web addresses the editor and the plug-in open: the distributor's site with its product
// and download pages, and the maker's site.
namespace vandril_sites {
constexpr const char* kDistributorSite = "https://www.qorvanebazaars.example";
constexpr const char* kProductPage = "https://www.qorvanebazaars.example/plugins/zorbil_tanq_varnix";
constexpr const char* kDownloadsPage = "https://www.qorvanebazaars.example/downloads/zorbil_tanq_varnix";
constexpr const char* kMakerSite = "https://www.zorbiltanq.example";
}  // namespace vandril_sites
