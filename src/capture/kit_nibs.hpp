#pragma once
// The contents of the kit's nibs, built in code: the top-level views of a
// nib, with the owner's outlets and actions connected.

#include <string>
#include <vector>

#include "ardenlume/platform/view.hpp"

namespace ardenlume {

class LogoView;
class LoadingAlertController;

[[nodiscard]] std::vector<platform::ViewPtr> loadNib(const std::string& name, LogoView& owner);
[[nodiscard]] std::vector<platform::ViewPtr> loadNib(const std::string& name, LoadingAlertController& owner);

}  // namespace ardenlume
