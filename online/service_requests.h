#pragma once
// The maker's web service: its address, and the request URLs with their keys in order.
// Values are inserted as they stand (ASCII tokens, codes and decimal numbers).

constexpr const char* kDownloadProductCode = "ztvaq";
constexpr const char* kProductRequestVersion = "v1.4.8";
constexpr const char* kDataVersion = "145";
constexpr const char* kProductRequestToken = "FERRY_SUNBEAM";
constexpr const char* kLinkRequestToken = "ROAM_BELT";
constexpr const char* kAnalyticsToken = "PLUMB_GARDEN_OWLET";

constexpr const char* kVersionsPage = "software_versions.php";
constexpr const char* kProductPage = "request_product.php";
constexpr const char* kLinkPage = "request_link.php";
constexpr const char* kAnalyticsPage = "software_analytics.php";

// The service's base address, ending with '/': VARNIX_SERVICE_URL when set (a '/' is
// added when it lacks one), else the maker's server.
const char* service_base_url(char* out, int size);

// Each writes the whole request URL into out (size bytes) and returns false when it does
// not fit or an argument is null.
bool build_page_url(const char* page, char* out, int size);
// "request_product.php?secret=...&operation=%s&product=%s&version=%s&date=%d"
bool build_product_request(const char* operation, const char* product, int date, char* out, int size);
// "request_link.php?secret=...&product=%s&version=%s&idx=%s&date=%d"
bool build_link_request(const char* product, const char* index, int date, char* out, int size);
// "software_analytics.php?" followed by the query.
bool build_analytics_request(const char* query, char* out, int size);

// The date values: a draw modulo 10000; the link request seeds the generator just before.
int product_request_date();
int link_request_date();
