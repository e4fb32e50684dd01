/// \file
/// Everything a client of Skiffline needs.
///
/// \namespace Skiffline
/// The whole public interface: the HTTP and FTP clients, URLParts, the listings of an FTP
/// object, the dialog backends, Error, Variant and the constant sets.
#pragma once

#include <Skiffline/Constants.h>
#include <Skiffline/DialogBackend.h>
#include <Skiffline/Error.h>
#include <Skiffline/FTP.h>
#include <Skiffline/File.h>
#include <Skiffline/Files.h>
#include <Skiffline/Folder.h>
#include <Skiffline/Folders.h>
#include <Skiffline/HTTP.h>
#include <Skiffline/TransferQueue.h>
#include <Skiffline/URLParts.h>
#include <Skiffline/Variant.h>
