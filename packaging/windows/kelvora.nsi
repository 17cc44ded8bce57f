; Installs Kelvora for all users into Program Files, with a Start-menu entry and an uninstaller that
; Windows lists under installed apps. Built by packaging/windows/CMakeLists.txt (target windows_installer):
;   makensis -DVERSION=1.0.0 -DSTAGE=<installed folder: kelvora.exe, kelvora-launcher.exe and the rest>
;            -DUNINSTALL_FILES=<list of Delete/RMDir lines> -DOUTFILE=<setup.exe>
;            [-DVCREDIST=<vc_redist.x64.exe, for an MSVC build>] kelvora.nsi
; Silent install: Kelvora-<version>-setup.exe /S. Silent removal that waits: uninstall-silently.bat.

; The default 32-bit stub needs 32-bit Windows support, which a 64-bit-only system may lack.
Target amd64-unicode

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"

Name "Kelvora"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kelvora"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kelvora"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Kelvora installer"
VIAddVersionKey "LegalCopyright" "Kelvora"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
!ifdef VCREDIST
  ; MSVC builds need Microsoft's C++ runtime. Its installer keeps a newer one: 1638 says so, 3010 asks
  ; for a restart; both are fine here.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\vc_redist.x64.exe" "${VCREDIST}"
  ExecWait '"$PLUGINSDIR\vc_redist.x64.exe" /install /quiet /norestart' $0
  DetailPrint "Visual C++ runtime: $0"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The launcher starts the program in the user's own folder, where it keeps its browser folders.
  CreateShortcut "$SMPROGRAMS\Kelvora.lnk" "$INSTDIR\kelvora-launcher.exe" "" "$INSTDIR\kelvora.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kelvora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelvora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Kelvora.lnk"
  ; Only what the installer put there: a folder someone chose may hold other files.
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; Each user's own folder, %LOCALAPPDATA%\Kelvora with the browser's folders, stays, as a user's files do.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
