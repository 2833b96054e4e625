<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>DlgImageListBase</name>
    <message>
        <source>DlgImageList</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>| &lt;-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-&gt; |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jump End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set List View Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Icon Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Zoom Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Rot Angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Mouse Click Action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Mouse Wheel Action</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgImageList</name>
    <message>
        <source>text only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>icon only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>icon &amp; text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>filename only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file image only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>filename and file image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move-R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom-R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page-R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>withinW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>withinH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>withinWxH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Dir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View Button Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON/OFF Button Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ListType ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IconSize ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouse Click Act ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouse Wheel Act ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mouse Wheel Sensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Mouse Wheel Sensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rate=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prev</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prave Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Ascii</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort FileName with ASCII</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort FileName with NUMBER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listing... %1 images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not listed: a system folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No images found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is written in CP932, which cannot hold the new values of %2. They keep the values the file had.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be saved to %1:
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory: %1 x %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>75%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>125%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>150%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>400%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>800%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1600%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2400%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3200%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6400%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>90</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>180</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>270</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: it does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: a read error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: not a picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: the picture is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read this file: it is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Names not listed: %1 (not valid in the file system's encoding, or a path too long), the first in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(listing)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>frame %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>frame %1, held</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>▶ slideshow, %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>page %1 / %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Containing Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open With Default Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not moved to the trash: %2. It stays where it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not put back: %2. It stays in the trash as %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not put back: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the next picture every few seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slideshow Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the seconds each picture is shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seconds=</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit or Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enlarge Small Pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fit, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a folder or drop pictures here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open File…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recent folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Develop RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show camera RAW files developed, not their previews</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW developed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pin this picture beside the ones paged to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the place scrolled to when paging</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picture Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show what the camera recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lens</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by name, numbers as numbers, in the language's order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Date Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by the files' dates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by the files' sizes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by the files' suffixes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every file once, in a random order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort backwards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Across Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort the whole tree as one list, not folder by folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name is reserved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a name cannot hold a folder separator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file of that name exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not renamed: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort Date Taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by the dates the pictures were taken, as the camera recorded them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to Folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Putting files back...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not moved: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not copied: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files skipped, their names being taken there: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other files not done: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has changed since</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it could not be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate Left and Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate Right and Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip and Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trim the Edge?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A JPEG picture whose size is not a whole number of its blocks can only be turned without a loss when its right or bottom edge, less than one block (8 or 16 pixels), is trimmed. Trim it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turning pictures...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not turned: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renaming files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pinned Folders...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW draft, developing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its original is no longer kept</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>no path was given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a file or folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings were not read: %1 is not a regular file, and they will not be saved there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings were not read: %1 is larger than %2 KB, too large for a settings file, and will not be saved over.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings were not read: %1 could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DesktopTrash</name>
    <message>
        <source>it is on another file system, which has no trash of its own here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the trash holds another file under its name now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file has taken its path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it cannot be moved back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is no longer in the trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its entry in the trash cannot be written: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder is gone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no space left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no trash can be made at %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system's trash refused it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the trash at %1 is not a folder of the user's own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the trash holds too many files of this name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this system has no trash of this kind</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FolderChoice</name>
    <message>
        <source>Add a number to the new file's name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Where a file of the same name is there already:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileTransfer</name>
    <message>
        <source>it does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no space left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the copy did not match the original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the original could not be removed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file has taken its place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LosslessTurn</name>
    <message>
        <source>it is not a JPEG picture that can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its size is not a whole number of blocks: turning it would trim its edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file of several pages is not turned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a TIFF picture that can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a WebP picture that can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an animation is not turned</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PatternRename</name>
    <message>
        <source>New names (# is a counter, ### counts 001, 002, ...):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeptOriginal</name>
    <message>
        <source>its original could not be kept for an undo: the folder %1 cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its original could not be kept for an undo: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its original could not be kept for an undo: the user's cache folder cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
