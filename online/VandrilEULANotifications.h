#pragma once

// The consent panel tells the plug-in that the user accepted the usage statistics.
class VandrilEULANotifications {
 public:
  virtual ~VandrilEULANotifications() = default;
  virtual void OnEULAAccepted() = 0;
};
