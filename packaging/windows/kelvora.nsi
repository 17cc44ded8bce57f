; Installs Kelvora for all users into Program Files, with a Start-menu entry, the administrator's
; settings file in %ProgramData%\Kelvora and an uninstaller that Windows lists under installed apps.
; Built by packaging/windows/CMakeLists.txt (target windows_installer):
;   makensis -DVERSION=1.0.0 -DSTAGE=<installed folder: kelvora.exe, kelvora-launcher.exe and the rest>
;            -DUNINSTALL_FILES=<list of Delete/RMDir lines> -DICON=<kelvora.ico> -DOUTFILE=<setup.exe>
;            [-DVCREDIST=<vc_redist.x64.exe, for an MSVC build>] [-DSIGN=<signing command>] kelvora.nsi
; Silent install: Kelvora-<version>-setup.exe /S [/D=<folder>]. Silent removal that waits:
; uninstall-silently.bat. An installed Kelvora is removed first, its settings file kept: the new one
; goes into the same folder unless another is chosen.

!include "FileFunc.nsh"
!include "LogicLib.nsh"

; With -DSIGN=<command>, the command signs the installer and the uninstaller it writes as makensis
; makes them, "%1" standing for the file (signtool sign /fd sha256 /tr <timestamp server> ... "%1").
!ifdef SIGN
  !finalize '${SIGN} "%1"' = 0
  !uninstfinalize '${SIGN} "%1"' = 0
!endif

; The default 32-bit stub needs 32-bit Windows support, which a 64-bit-only system may lack.
Target amd64-unicode

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvora"

Name "Kelvora"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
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

; The folder of the Kelvora installed before this one, or empty.
Var InstalledFolder

Function .onInit
  ; One copy per computer: the MSI package's is removed with msiexec or under installed apps.
  ReadRegStr $0 HKLM "Software\Kelvora\Installer" "InstallFolder"
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "Kelvora is installed from its MSI package in $0; uninstall it first." /SD IDOK
    Abort
  ${EndIf}
  ReadRegStr $InstalledFolder HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${FileExists} "$InstalledFolder\uninstall.exe"
    StrCpy $InstalledFolder ""
  ${EndIf}
  ; An upgrade goes where the installed version is, unless another folder was chosen with /D=.
  ${If} $InstalledFolder != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\Kelvora"
    StrCpy $INSTDIR $InstalledFolder
  ${EndIf}
FunctionEnd

Section
  SetShellVarContext all
!ifdef VCREDIST
  ; MSVC builds need Microsoft's C++ runtime. Its installer keeps a newer one: 1638 says so. 3010 and
  ; 1641 ask for a restart: this installer ends with 3010 then, which deployment tools take as "restart
  ; when it suits", and never restarts a classroom's computer itself. Anything else would leave the
  ; program unable to start, and nothing is installed then.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\vc_redist.x64.exe" "${VCREDIST}"
  ClearErrors
  ExecWait '"$PLUGINSDIR\vc_redist.x64.exe" /install /quiet /norestart' $0
  DetailPrint "Visual C++ runtime: $0"
  ${If} $0 == 3010
  ${OrIf} $0 == 1641
    SetErrorLevel 3010
  ${ElseIf} ${Errors}
  ${OrIf} $0 != 0
  ${AndIf} $0 != 1638
    Abort "The Visual C++ runtime could not be installed (vc_redist.x64.exe: $0)."
  ${EndIf}
!endif
  ; The installed version goes first, all of it, so that none of its files outlive it and only one
  ; copy stays registered; its uninstaller keeps the settings file when told /UPGRADE.
  ${If} $InstalledFolder != ""
    DetailPrint "Removing the Kelvora installed in $InstalledFolder"
    ClearErrors
    ExecWait '"$InstalledFolder\uninstall.exe" /S /UPGRADE _?=$InstalledFolder' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      Abort "The Kelvora installed in $InstalledFolder could not be removed (status $0)."
    ${EndIf}
    ; Run in place, the uninstaller cannot delete itself.
    Delete "$InstalledFolder\uninstall.exe"
    RMDir "$InstalledFolder"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The administrator's settings: made once and kept by upgrades. Every user may create files in the
  ; folders of %ProgramData%, so the folder's rights are set anew: only the system and administrators
  ; write, users read.
  CreateDirectory "$APPDATA\Kelvora"
  SetOutPath "$APPDATA\Kelvora"
  SetOverwrite off
  File "${SETTINGS}"
  SetOverwrite on
  SetOutPath "$INSTDIR"
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$APPDATA\Kelvora" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
  Pop $0
  ${If} $0 != 0
    Abort "The rights of $APPDATA\Kelvora could not be set (icacls: $0)."
  ${EndIf}
  ; The launcher starts the program in the user's own folder, where it keeps its browser folders.
  CreateShortcut "$SMPROGRAMS\Kelvora.lnk" "$INSTDIR\kelvora-launcher.exe" "" "$INSTDIR\kelvora.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kelvora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelvora"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvora.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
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
  ; The settings go with the program, but stay for the version that replaces it.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/UPGRADE" $1
  ${If} ${Errors}
    Delete "$APPDATA\Kelvora\kelvora.conf"
    RMDir "$APPDATA\Kelvora"
  ${EndIf}
  ; Each user's own folder, %LOCALAPPDATA%\Kelvora with the browser's folders, stays, as a user's files do.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
