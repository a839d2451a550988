// Connecting the log manager to its files and console settings at engine
// start: the unbuffered marker, verbosity, location and time switches and
// the "Latest" and dated log files in the application-support "Logs" folder.

#pragma once

#include <string>

#include "dng/dng_types.h"

class vx_config;
class vx_log_manager;

/// The application-support "Logs" folder with a trailing "/", created when
/// `create` is set and it is missing. False when it cannot be had.
bool GetLogsFolder(bool create, std::string& folder);

/// True when `folder` (ending in "/") holds a regular file of that name.
bool LogsFolderFileExists(const std::string& folder, const char* name);

/// The base of the log file names: fLogName, else fClientName, else
/// "Velvane".
std::string LogNameBase(const vx_config& config);

/// Opens the log files the configuration asks for and hands them to the
/// manager: with fLogLatestFiles "<base> Log Latest v0.txt" and "... v1.txt"
/// at streams 0 and 1 (emptied), with fLogDatedFiles "<base> Log
/// 18.0.0.2389 <yyyy-mm-dd-hhmmss> v0.txt" and v1 at the next two indexes.
/// File i of a pair takes every severity up to level i. Throws 100000 after
/// writing "Could not get logging directory\n" to standard error when the
/// logs folder cannot be had, and the file error when a file cannot be
/// made; streams already handed over stay. Engine start-up only.
void InitializeFileLogging(const vx_config& config, vx_log_manager& log);

/// The whole start-up set-up: ReadUnbufferedMarker, min(fLogVerbosity, 2)
/// verbosity steps, the location and time switches, then
/// InitializeFileLogging when either file switch is on. A failure of the
/// files writes "InitializeFileLogging failed\n" to standard error and is
/// otherwise contained. Engine start-up only; never throws for the files.
void SetUpEngineLogging(const vx_config& config, vx_log_manager& log);
