// Everything a client of Skiffline needs.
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
#include <Skiffline/URLParts.h>
#include <Skiffline/Variant.h>
