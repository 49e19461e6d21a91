#pragma once
// The versions page's reply, read into the texts of the update and announcement panels.
#include <cstddef>

namespace update_check {

constexpr int kNewerVersion = 0;
constexpr int kNoNewerVersion = 8;
constexpr int kCheckFailed = 3;

constexpr size_t kReplySize = 10000;
constexpr size_t kVersionTextSize = 100;
constexpr size_t kLinkSize = 1000;

constexpr const char* kBanner = "ZORBIL TANQ SOFTWARE VERSIONS";

// The caller's buffers (zeroed) hold kVersionTextSize, kVersionTextSize and kLinkSize bytes
// each. Reads the entry of product_code from reply and returns kNewerVersion,
// kNoNewerVersion or kCheckFailed. A version that does not fit in three bytes (hostile
// numbers) counts as an unexpected reply.
int ParseReply(const char* reply, const char* product_code, int built_in_version, char* current_version,
               char* new_version, char* update_link, char* image_link, char* announcement_link);

// The announcement picture's file name: the link's last path segment, made only of letters,
// digits, '.', '-' and '_', and ending in ".png". False (name empty) for anything else.
bool AnnouncementFileName(const char* image_link, char* name, size_t capacity);

}  // namespace update_check
