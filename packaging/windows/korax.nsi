; SPDX-License-Identifier: GPL-3.0-or-later
; The KORAX installer (scripts/windows-package): everything under WORK/stage goes
; to a folder KORAX, for the user alone ("just for me": the user's own programs
; folder, %LOCALAPPDATA%\Programs\KORAX, without administrator rights; the
; default) or for all users (Program Files\KORAX, which needs them); a
; Start-menu entry "KORAX" and an entry in the installed programs of the same
; scope, and an uninstaller that removes the files, the folder, the shortcut
; and the key again. Silently: setup.exe /S [/CurrentUser | /AllUsers].
;   makensis -DVERSION=... -DWORK=... -DOUTFILE=...
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KORAX"
; Where the uninstaller finds which of the two installs it belongs to.
!define MODE_KEY "Software\KORAX"

; A standard user installs for himself without being asked for a password; an
; administrator may also choose all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "KORAX"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${MODE_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${MODE_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh

Name "KORAX ${VERSION}"
OutFile "${OUTFILE}"
!define MUI_ICON "${WORK}/doviravevu.ico"
!define MUI_UNICON "${WORK}/doviravevu.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "KORAX"
VIAddVersionKey "CompanyName" "KORAX developers"
VIAddVersionKey "FileDescription" "KORAX ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

; SHCTX is HKCU for the user alone and HKLM for all users, as the install mode set it.
Section "KORAX"
    SetOutPath "$INSTDIR"
    !include "${WORK}/install-files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\KORAX.lnk" "$INSTDIR\korax.exe" "" "$INSTDIR\korax.exe" 0
    WriteRegStr SHCTX "${MODE_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${MODE_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "KORAX"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "KORAX developers"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korax.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; Exactly the files the installer wrote, then the folders if they are empty.
    !include "${WORK}/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\KORAX.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "${MODE_KEY}"
SectionEnd
