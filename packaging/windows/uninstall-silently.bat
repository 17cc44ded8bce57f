@echo off
rem Removes Kelvora without a question and returns only once it is gone, for deployment tools:
rem   uninstall-silently.bat [install folder]   (default: %ProgramFiles%\Kelvora)
rem Started plainly, the uninstaller copies itself away and returns at once; with _?= it runs in place
rem and waits, but cannot delete itself, so this removes it and the folder afterwards. _?= must be
rem last and unquoted, even with spaces in the folder.
setlocal
set "folder=%~1"
if "%folder%"=="" set "folder=%ProgramFiles%\Kelvora"
if not exist "%folder%\uninstall.exe" (
  echo Kelvora is not installed in %folder% 1>&2
  exit /b 2
)
"%folder%\uninstall.exe" /S _?=%folder%
set status=%errorlevel%
if not "%status%"=="0" exit /b %status%
del "%folder%\uninstall.exe"
rmdir "%folder%" 2>nul
exit /b 0
