// Follows markers.txt while the companion appends to it, reading each record
// with the analyser's own marker reader ("%d %f"), and only the bytes added
// since the last look. A record counts once the line that ends it is there.
// A record the reader refuses stops the reading there, as it stops the
// analyser, with its file and line kept for the page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Marker {
    int window;   // the record's integer, as written
    float value;  // the index, as the analyser reads it
};

class MarkerFollower {
  public:
    explicit MarkerFollower(std::filesystem::path path);

    // Reads what was added; true when the markers changed.
    bool look();

    const std::vector<Marker>& markers() const { return markers_; }
    const std::string& error() const { return error_; }
    void forgetError() { error_.clear(); }

  private:
    void startOver();
    bool readRecords(std::FILE* file, long long complete);

    std::filesystem::path path_;
    unsigned long long identity_ = 0;
    long long offset_ = 0;     // bytes of the records read
    long long searched_ = 0;   // bytes looked through for the last line end
    long long complete_ = 0;   // bytes up to and with the last line end
    bool stopped_ = false;     // a record was refused
    std::vector<Marker> markers_;
    std::string error_;
};
