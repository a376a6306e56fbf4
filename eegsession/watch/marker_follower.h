// Follows markers.txt while the companion appends to it, reading each record
// with the analyser's own marker reader ("%d %f"), and only the bytes added
// since the last look, at most LOOK_MOST_BYTES of them a look. A record
// counts once the line that ends it is there. A record the reader refuses
// stops the reading there, as it stops the analyser, with its file and line
// kept for the page. A file replaced by another (another identity, fewer
// bytes, or other first bytes) is read again from its start; one that is
// there but cannot be read is an error naming it, until it reads again.
#pragma once

#include <cstdio>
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

    // Reads what was added; true when the markers or the error changed.
    bool look();

    const std::vector<Marker>& markers() const { return markers_; }
    const std::string& error() const { return fileError_.empty() ? error_ : fileError_; }
    void forgetError() { error_.clear(); }
    // Whether the last look left added bytes unread.
    bool behind() const { return behind_; }

  private:
    void startOver();
    bool sameHead(std::FILE* file, long long size);
    bool readRecords(std::FILE* file, long long complete);

    std::filesystem::path path_;
    unsigned long long identity_ = 0;
    std::string head_;         // its first bytes, up to 64
    long long offset_ = 0;     // bytes of the records read
    long long searched_ = 0;   // bytes looked through for the last line end
    long long linesSearched_ = 0;  // line ends in them
    long long complete_ = 0;   // bytes up to and with the last line end
    bool stopped_ = false;     // a record was refused
    bool behind_ = false;
    std::vector<Marker> markers_;
    std::string error_;
    std::string fileError_;
};
