// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_icon.h"

#include <optional>
#include <system_error>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include "platform/platform.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace korax {

namespace {

using platform::Links;

// Far above any real icon; whatever lies in the temporary directory is not
// read into memory beyond this.
constexpr std::size_t MAX_ICON_BYTES = 16u << 20;

// The caller picks the link policy: the copy in the temporary directory is read with refuse, the
// resource directory and the working directory with follow.
std::optional<std::string> read_icon(const std::filesystem::path& path, Links links) {
    return platform::read_regular_file(path, links, MAX_ICON_BYTES);
}

}  // namespace

IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir,
                              const std::filesystem::path& resource_dir) {
    const std::filesystem::path resource = resource_dir / ICON_FILE_NAME;
    // Capturing `resource` by reference is enough, because the other overload calls the reader
    // before it returns and does not keep it.
    return packaged_icon_bytes(temp_dir, [&resource] { return read_icon(resource, Links::follow); });
}

IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir, const ResourceReader& read_resource) {
    const std::filesystem::path target = temp_dir / ICON_FILE_NAME;
    // An unreadable resource ends as a default IconBytes, whose origin `none` tells
    // set_window_icon to leave the window alone.
    const auto from_resource = [&read_resource]() -> IconBytes {
        if (auto bytes = read_resource()) return {IconOrigin::resource, std::move(*bytes)};
        return {};
    };
    // Something is at `target`: only a regular file is used, never a link or
    // anything else; the resource is then used directly.
    const auto existing_target = [&]() -> IconBytes {
        if (auto bytes = read_icon(target, Links::refuse)) return {IconOrigin::existing, std::move(*bytes)};
        return from_resource();
    };

    // Only a definite `absent` goes on to create a file. When the state of the target cannot be
    // told, nothing is written and the resource serves directly.
    switch (platform::entry_at(target)) {
    case platform::Entry::present:
        return existing_target();
    case platform::Entry::unknown:
        return from_resource();
    case platform::Entry::absent:
        break;
    }

    // Read before the target is created, so that an unreadable resource leaves no empty file
    // behind for a later start to find.
    std::optional<std::string> source = read_resource();
    if (!source) return {};

    std::error_code error;
    platform::WriteHandle out =
        platform::create_new_file(target, error, platform::NewFileMode::only_owner_writes);
    if (error == std::errc::file_exists) {
        // Created by someone else since the check: judged like any file found there.
        return existing_target();
    }
    // Any other failure, such as a directory that cannot be written to, costs only the copy: the
    // bytes are already in memory.
    if (error) return {IconOrigin::resource, std::move(*source)};
    const std::error_code write_error = out.write_all(*source);
    // close() stands first so that it runs even after a failed write: its own error counts too,
    // and the file is no longer open when it is removed.
    if (out.close() || write_error) {
        // A partial copy would be "found" and used by every later start.
        std::filesystem::remove(target, error);
        return {IconOrigin::resource, std::move(*source)};
    }
    return {IconOrigin::copied, std::move(*source)};
}

#ifdef _WIN32
// The null module means the running executable. Resource memory belongs to the loaded module and
// is not freed here; the string takes its own copy, with the length given because the data may
// hold zero bytes.
std::optional<std::string> embedded_icon_bytes() {
    // KORAX_ICON_FILE in packaging/windows/korax.rc.in.
    HRSRC found = FindResourceW(nullptr, L"KORAX_ICON_FILE", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return std::nullopt;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return std::nullopt;
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, found));
}
#endif

IconBytes local_icon_bytes(const std::filesystem::path& dir) {
    if (auto bytes = read_icon(dir / ICON_FILE_NAME, Links::follow))
        return {IconOrigin::local, std::move(*bytes)};
    return {};
}

QIcon icon_from_bytes(const std::string& bytes) {
    // `buffer` reads from `data` without copying it, so `data` has to stay in place until the last
    // image is decoded.
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    // Unrecognised bytes give a count of zero or less, so the loop does not run and the icon stays
    // null.
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        // A failed jump ends the loop but keeps the images added so far; an image that fails to
        // decode is merely skipped.
        if (!reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

namespace {
// A plain variable without a lock, hence the rule that use_icon_source is called before the first
// window opens.
IconSource chosen_source = IconSource::local;

IconBytes packaged_icon_bytes_here() {
    const std::filesystem::path temp_dir = QDir::temp().filesystemPath();
#ifdef _WIN32
    return packaged_icon_bytes(temp_dir, embedded_icon_bytes);
#else
    // applicationDirPath needs the application object to exist. The ".." stays in the path:
    // /usr/bin gives /usr/bin/../share/korax.
    const std::filesystem::path resource_dir =
        QDir(QCoreApplication::applicationDirPath()).filesystemPath() / ".." / "share" / "korax";
    return packaged_icon_bytes(temp_dir, resource_dir);
#endif
}
}  // namespace

void use_icon_source(IconSource source) { chosen_source = source; }

void set_window_icon(QWidget* window) {
    const IconBytes file =
        chosen_source == IconSource::packaged ? packaged_icon_bytes_here() : local_icon_bytes(".");
    if (file.origin == IconOrigin::none) return;
    const QIcon icon = icon_from_bytes(file.bytes);
    // Bytes that were read but hold no decodable image must not replace the icon the window
    // already has.
    if (!icon.availableSizes().isEmpty()) window->setWindowIcon(icon);
}

}  // namespace korax
