; SPDX-License-Identifier: GPL-3.0-or-later
; The KORAX installer (scripts/windows-package): everything under WORK/stage goes to
; Program Files\KORAX; a Start-menu entry "KORAX", an entry in the installed
; programs, and an uninstaller that removes the files, the folder, the
; shortcut and the key again. makensis -DVERSION=... -DWORK=... -DOUTFILE=...
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KORAX"
Name "KORAX ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KORAX"
Icon "${WORK}/doviravevu.ico"
UninstallIcon "${WORK}/doviravevu.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "KORAX"
VIAddVersionKey "CompanyName" "KORAX developers"
VIAddVersionKey "FileDescription" "KORAX ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPL-3.0-or-later"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "KORAX"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !include "${WORK}/install-files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\KORAX.lnk" "$INSTDIR\korax.exe" "" "$INSTDIR\korax.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KORAX"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "KORAX developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korax.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    ; Exactly the files the installer wrote, then the folders if they are empty.
    !include "${WORK}/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\KORAX.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
