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

namespace korax {

namespace {

using platform::Links;

// Far above any real icon; whatever lies in the temporary directory is not
// read into memory beyond this.
constexpr std::size_t MAX_ICON_BYTES = 16u << 20;

std::optional<std::string> read_icon(const std::filesystem::path& path, Links links) {
    return platform::read_regular_file(path, links, MAX_ICON_BYTES);
}

IconBytes from_resource(const std::filesystem::path& resource) {
    if (auto bytes = read_icon(resource, Links::follow)) return {IconOrigin::resource, std::move(*bytes)};
    return {};
}

// Something is at `target`: only a regular file is used, never a link or
// anything else; the resource is then used directly.
IconBytes existing_target(const std::filesystem::path& target, const std::filesystem::path& resource) {
    if (auto bytes = read_icon(target, Links::refuse)) return {IconOrigin::existing, std::move(*bytes)};
    return from_resource(resource);
}

}  // namespace

IconBytes packaged_icon_bytes(const std::filesystem::path& temp_dir,
                              const std::filesystem::path& resource_dir) {
    const std::filesystem::path target = temp_dir / ICON_FILE_NAME;
    const std::filesystem::path resource = resource_dir / ICON_FILE_NAME;

    switch (platform::entry_at(target)) {
    case platform::Entry::present:
        return existing_target(target, resource);
    case platform::Entry::unknown:
        return from_resource(resource);
    case platform::Entry::absent:
        break;
    }

    std::optional<std::string> source = read_icon(resource, Links::follow);
    if (!source) return {};

    std::error_code error;
    platform::WriteHandle out =
        platform::create_new_file(target, error, platform::NewFileMode::only_owner_writes);
    if (error == std::errc::file_exists) {
        // Created by someone else since the check: judged like any file found there.
        return existing_target(target, resource);
    }
    if (error) return {IconOrigin::resource, std::move(*source)};
    const std::error_code write_error = out.write_all(*source);
    if (out.close() || write_error) {
        // A partial copy would be "found" and used by every later start.
        std::filesystem::remove(target, error);
        return {IconOrigin::resource, std::move(*source)};
    }
    return {IconOrigin::copied, std::move(*source)};
}

IconBytes local_icon_bytes(const std::filesystem::path& dir) {
    if (auto bytes = read_icon(dir / ICON_FILE_NAME, Links::follow))
        return {IconOrigin::local, std::move(*bytes)};
    return {};
}

QIcon icon_from_bytes(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void set_window_icon(QWidget* window) {
#ifdef KORAX_PACKAGED
    const std::filesystem::path temp_dir = QDir::temp().filesystemPath();
    const std::filesystem::path resource_dir =
        QDir(QCoreApplication::applicationDirPath()).filesystemPath() / ".." / "share" / "korax";
    const IconBytes file = packaged_icon_bytes(temp_dir, resource_dir);
#else
    const IconBytes file = local_icon_bytes(".");
#endif
    if (file.origin == IconOrigin::none) return;
    const QIcon icon = icon_from_bytes(file.bytes);
    if (!icon.availableSizes().isEmpty()) window->setWindowIcon(icon);
}

}  // namespace korax
