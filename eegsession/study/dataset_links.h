// Links in a dataset that the study reads: a subject or session folder, an
// EDF file, a table or a sidecar may be a symbolic link (or, on Windows, a
// junction), and one that leads outside the dataset is refused, so that a
// study reads only the dataset's own files. Seeing a link and following it
// differ between systems (dataset_links_posix.cpp, dataset_links_windows.cpp,
// chosen by CMake); the rule is dataset_links.cpp's.
#pragma once

#include <filesystem>

// Whether `path` itself is a symbolic link or, on Windows, any reparse point
// (a junction too); false for a path that is not there.
bool isLink(const std::filesystem::path& path);

// `path` absolute with every link on it followed, as far as it exists.
std::filesystem::path resolvedPath(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies inside it (both resolved already).
bool liesWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Throws SessionError naming the first link on the way from `dataset` to
// `path` (a path inside it, built from `dataset`) that leads outside the
// dataset.
void refuseLinksOut(const std::filesystem::path& dataset, const std::filesystem::path& path);
