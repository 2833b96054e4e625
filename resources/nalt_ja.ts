<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>DlgImageListBase</name>
    <message>
        <source>DlgImageList</source>
        <translation>画像リスト</translation>
    </message>
    <message>
        <source>| &lt;-</source>
        <translation>|←</translation>
    </message>
    <message>
        <source>&lt;-</source>
        <translation>←</translation>
    </message>
    <message>
        <source>-&gt;</source>
        <translation>→</translation>
    </message>
    <message>
        <source>-&gt; |</source>
        <translation>→|</translation>
    </message>
    <message>
        <source>Jump Start</source>
        <translation>先頭へ</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>Jump End</source>
        <translation>末尾へ</translation>
    </message>
    <message>
        <source>Set List View Mode</source>
        <translation>リストの表示モードを設定します</translation>
    </message>
    <message>
        <source>Set Icon Size</source>
        <translation>アイコンサイズを設定します</translation>
    </message>
    <message>
        <source>Set Zoom Rate</source>
        <translation>倍率を設定します</translation>
    </message>
    <message>
        <source>Set Rot Angle</source>
        <translation>回転角を設定します</translation>
    </message>
    <message>
        <source>Set Mouse Click Action</source>
        <translation>マウスのクリック操作を設定します</translation>
    </message>
    <message>
        <source>Set Mouse Wheel Action</source>
        <translation>マウスのホイール操作を設定します</translation>
    </message>
</context>
<context>
    <name>DlgImageList</name>
    <message>
        <source>text only</source>
        <translation>テキストのみ</translation>
    </message>
    <message>
        <source>icon only</source>
        <translation>アイコンのみ</translation>
    </message>
    <message>
        <source>icon &amp; text</source>
        <translation>アイコンとテキスト</translation>
    </message>
    <message>
        <source>filename only</source>
        <translation>ファイル名のみ</translation>
    </message>
    <message>
        <source>file image only</source>
        <translation>ファイルイメージのみ</translation>
    </message>
    <message>
        <source>filename and file image</source>
        <translation>ファイル名とイメージ</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>拡大縮小</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>ページ送り</translation>
    </message>
    <message>
        <source>Move-R</source>
        <translation>移動(反転)</translation>
    </message>
    <message>
        <source>Zoom-R</source>
        <translation>拡大縮小(反転)</translation>
    </message>
    <message>
        <source>Page-R</source>
        <translation>ページ送り(反転)</translation>
    </message>
    <message>
        <source>withinW</source>
        <translation>ウィンドウの幅に合わせる</translation>
    </message>
    <message>
        <source>withinH</source>
        <translation>ウィンドウの高さに合わせる</translation>
    </message>
    <message>
        <source>withinWxH</source>
        <translation>ウィンドウ内に合わせる</translation>
    </message>
    <message>
        <source>Open Dir</source>
        <translation>フォルダを開く</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>フォルダを開きます</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>ファイルを開く</translation>
    </message>
    <message>
        <source>View Button Frame</source>
        <translation>ボタンフレームの表示</translation>
    </message>
    <message>
        <source>ON/OFF Button Frame</source>
        <translation>ボタンフレームの表示を ON/OFF します</translation>
    </message>
    <message>
        <source>ListType ...</source>
        <translation>リストタイプ ...</translation>
    </message>
    <message>
        <source>IconSize ...</source>
        <translation>アイコンサイズ ...</translation>
    </message>
    <message>
        <source>File ...</source>
        <translation>ファイル ...</translation>
    </message>
    <message>
        <source>Zoom ...</source>
        <translation>拡大縮小 ...</translation>
    </message>
    <message>
        <source>Rotate ...</source>
        <translation>回転 ...</translation>
    </message>
    <message>
        <source>Mouse Click Act ...</source>
        <translation>マウスクリック動作 ...</translation>
    </message>
    <message>
        <source>Mouse Wheel Act ...</source>
        <translation>マウスホイール操作 ...</translation>
    </message>
    <message>
        <source>Mouse Wheel Sensitive</source>
        <translation>マウスホイール感度</translation>
    </message>
    <message>
        <source>Set Mouse Wheel Sensitive</source>
        <translation>マウスホイールの感度を設定します</translation>
    </message>
    <message>
        <source>Rate=</source>
        <translation>レート=</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>先頭</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>前へ</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>次へ</translation>
    </message>
    <message>
        <source>End</source>
        <translation>末尾</translation>
    </message>
    <message>
        <source>Start Page</source>
        <translation>先頭ページ</translation>
    </message>
    <message>
        <source>Prave Page</source>
        <translation>前ページ</translation>
    </message>
    <message>
        <source>Next Page</source>
        <translation>次ページ</translation>
    </message>
    <message>
        <source>End Page</source>
        <translation>末尾ページ</translation>
    </message>
    <message>
        <source>Sort Ascii</source>
        <translation>ソート ASCII</translation>
    </message>
    <message>
        <source>Sort FileName with ASCII</source>
        <translation>ファイル名を ASCII でソート</translation>
    </message>
    <message>
        <source>Sort Number</source>
        <translation>ソート数字</translation>
    </message>
    <message>
        <source>Sort FileName with NUMBER</source>
        <translation>ファイル名を数字でソート</translation>
    </message>
    <message>
        <source>Listing... %1 images</source>
        <translation>一覧を作成中... %1 枚</translation>
    </message>
    <message>
        <source>Not listed: a system folder</source>
        <translation>システムのフォルダは一覧にしません</translation>
    </message>
    <message>
        <source>No images found</source>
        <translation>画像が見つかりません</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>設定を保存できませんでした</translation>
    </message>
    <message>
        <source>%1 is written in CP932, which cannot hold the new values of %2. They keep the values the file had.</source>
        <translation>%1 は CP932 で書かれていて、%2 の新しい値を表せません。これらはファイルにあった値のままです。</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1:
%2</source>
        <translation>設定を %1 に保存できませんでした:
%2</translation>
    </message>
    <message>
        <source>Out of memory: %1 x %2</source>
        <translation>メモリ不足です: %1 x %2</translation>
    </message>
    <message>
        <source>10%</source>
        <translation></translation>
    </message>
    <message>
        <source>25%</source>
        <translation></translation>
    </message>
    <message>
        <source>50%</source>
        <translation></translation>
    </message>
    <message>
        <source>75%</source>
        <translation></translation>
    </message>
    <message>
        <source>100%</source>
        <translation></translation>
    </message>
    <message>
        <source>125%</source>
        <translation></translation>
    </message>
    <message>
        <source>150%</source>
        <translation></translation>
    </message>
    <message>
        <source>200%</source>
        <translation></translation>
    </message>
    <message>
        <source>400%</source>
        <translation></translation>
    </message>
    <message>
        <source>800%</source>
        <translation></translation>
    </message>
    <message>
        <source>1600%</source>
        <translation></translation>
    </message>
    <message>
        <source>2400%</source>
        <translation></translation>
    </message>
    <message>
        <source>3200%</source>
        <translation></translation>
    </message>
    <message>
        <source>6400%</source>
        <translation></translation>
    </message>
    <message>
        <source>0</source>
        <translation></translation>
    </message>
    <message>
        <source>90</source>
        <translation></translation>
    </message>
    <message>
        <source>180</source>
        <translation></translation>
    </message>
    <message>
        <source>270</source>
        <translation></translation>
    </message>
    <message>
        <source>All (*.*)</source>
        <translation></translation>
    </message>
    <message>
        <source>Cannot read this file: it does not exist</source>
        <translation>このファイルを読み込めません: ファイルがありません</translation>
    </message>
    <message>
        <source>Cannot read this file: permission denied</source>
        <translation>このファイルを読み込めません: アクセス権がありません</translation>
    </message>
    <message>
        <source>Cannot read this file: a read error</source>
        <translation>このファイルを読み込めません: 読み取りエラーです</translation>
    </message>
    <message>
        <source>Cannot read this file: not a picture</source>
        <translation>このファイルを読み込めません: 画像ではありません</translation>
    </message>
    <message>
        <source>Cannot read this file: the picture is damaged</source>
        <translation>このファイルを読み込めません: 画像が壊れています</translation>
    </message>
    <message>
        <source>Cannot read this file: it is empty</source>
        <translation>このファイルを読み込めません: 空のファイルです</translation>
    </message>
    <message>
        <source>Names not listed: %1 (not valid in the file system's encoding, or a path too long), the first in %2</source>
        <translation>一覧にできなかった名前: %1 個 (ファイルシステムの文字コードで正しくない名前か、長すぎるパス)。最初のものは %2 にあります</translation>
    </message>
    <message>
        <source>(listing)</source>
        <translation>(一覧作成中)</translation>
    </message>
    <message>
        <source>frame %1</source>
        <translation>コマ %1</translation>
    </message>
    <message>
        <source>frame %1, held</source>
        <translation>コマ %1 (停止中)</translation>
    </message>
    <message>
        <source>▶ slideshow, %1 s</source>
        <translation>▶ スライドショー、%1 秒</translation>
    </message>
    <message>
        <source>page %1 / %2</source>
        <translation>ページ %1 / %2</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Open Containing Folder</source>
        <translation>フォルダを開く</translation>
    </message>
    <message>
        <source>Open With Default Application</source>
        <translation>既定のアプリケーションで開く</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>ごみ箱へ移動</translation>
    </message>
    <message>
        <source>%1 was not moved to the trash: %2. It stays where it is.</source>
        <translation>%1 をごみ箱に移せませんでした: %2。ファイルはそのままです。</translation>
    </message>
    <message>
        <source>%1 was not put back: %2. It stays in the trash as %3.</source>
        <translation>%1 を元に戻せませんでした: %2。ごみ箱に %3 として残っています。</translation>
    </message>
    <message>
        <source>%1 was not put back: %2.</source>
        <translation>%1 を元に戻せませんでした: %2。</translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation>スライドショー</translation>
    </message>
    <message>
        <source>Show the next picture every few seconds</source>
        <translation>数秒ごとに次の画像を表示</translation>
    </message>
    <message>
        <source>Slideshow Interval</source>
        <translation>スライドショーの間隔</translation>
    </message>
    <message>
        <source>Set the seconds each picture is shown</source>
        <translation>1枚を表示する秒数を設定</translation>
    </message>
    <message>
        <source>Seconds=</source>
        <translation>秒=</translation>
    </message>
    <message>
        <source>Fit or Rate</source>
        <translation>フィット / 倍率</translation>
    </message>
    <message>
        <source>Enlarge Small Pictures</source>
        <translation>小さい画像を拡大</translation>
    </message>
    <message>
        <source>fit, %1</source>
        <translation>フィット、%1</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語 (Language)</translation>
    </message>
    <message>
        <source>Open a folder or drop pictures here</source>
        <translation>フォルダを開くか、画像をここにドロップしてください</translation>
    </message>
    <message>
        <source>Open Folder…</source>
        <translation>フォルダを開く…</translation>
    </message>
    <message>
        <source>Open File…</source>
        <translation>ファイルを開く…</translation>
    </message>
    <message>
        <source>Recent folders</source>
        <translation>最近開いたフォルダ</translation>
    </message>
    <message>
        <source>%1 could not be opened</source>
        <translation>%1 を開けませんでした</translation>
    </message>
    <message>
        <source>Develop RAW</source>
        <translation>RAW を現像</translation>
    </message>
    <message>
        <source>Show camera RAW files developed, not their previews</source>
        <translation>カメラの RAW ファイルをプレビューではなく現像して表示します</translation>
    </message>
    <message>
        <source>RAW preview</source>
        <translation>RAW プレビュー</translation>
    </message>
    <message>
        <source>RAW developed</source>
        <translation>RAW 現像</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比較</translation>
    </message>
    <message>
        <source>Pin this picture beside the ones paged to</source>
        <translation>この画像を固定し、ページ送りした画像と並べて表示します</translation>
    </message>
    <message>
        <source>Keep Position</source>
        <translation>位置を保持</translation>
    </message>
    <message>
        <source>Keep the place scrolled to when paging</source>
        <translation>ページ送りしてもスクロール位置を保ちます</translation>
    </message>
    <message>
        <source>Picture Info</source>
        <translation>画像情報</translation>
    </message>
    <message>
        <source>Show what the camera recorded</source>
        <translation>カメラが記録した情報を表示します</translation>
    </message>
    <message>
        <source>Show All</source>
        <translation>すべて表示</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>ファイルサイズ</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>カメラ</translation>
    </message>
    <message>
        <source>Lens</source>
        <translation>レンズ</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>露出時間</translation>
    </message>
    <message>
        <source>Aperture</source>
        <translation>絞り</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO 感度</translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation>焦点距離</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>フラッシュ</translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation>撮影日時</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>向き</translation>
    </message>
    <message>
        <source>Sort Natural</source>
        <translation>自然順で並べ替え</translation>
    </message>
    <message>
        <source>Sort by name, numbers as numbers, in the language's order</source>
        <translation>名前で並べ替え（数字は数として、言語の順序で）</translation>
    </message>
    <message>
        <source>Sort Date Modified</source>
        <translation>更新日時で並べ替え</translation>
    </message>
    <message>
        <source>Sort by the files' dates</source>
        <translation>ファイルの日時で並べ替え</translation>
    </message>
    <message>
        <source>Sort Size</source>
        <translation>サイズで並べ替え</translation>
    </message>
    <message>
        <source>Sort by the files' sizes</source>
        <translation>ファイルのサイズで並べ替え</translation>
    </message>
    <message>
        <source>Sort Type</source>
        <translation>種類で並べ替え</translation>
    </message>
    <message>
        <source>Sort by the files' suffixes</source>
        <translation>ファイルの拡張子で並べ替え</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>シャッフル</translation>
    </message>
    <message>
        <source>Every file once, in a random order</source>
        <translation>すべてのファイルを一度ずつ、無作為の順に</translation>
    </message>
    <message>
        <source>Reverse Order</source>
        <translation>逆順</translation>
    </message>
    <message>
        <source>Sort backwards</source>
        <translation>逆の順に並べ替え</translation>
    </message>
    <message>
        <source>Sort Across Folders</source>
        <translation>フォルダをまたいで並べ替え</translation>
    </message>
    <message>
        <source>Sort the whole tree as one list, not folder by folder</source>
        <translation>フォルダごとではなく、ツリー全体を一つのリストとして並べ替え</translation>
    </message>
    <message>
        <source>%1 selected</source>
        <translation>%1 件選択</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>名前の変更</translation>
    </message>
    <message>
        <source>New name:</source>
        <translation>新しい名前:</translation>
    </message>
    <message>
        <source>the name is empty</source>
        <translation>名前が空です</translation>
    </message>
    <message>
        <source>the name is reserved</source>
        <translation>その名前は使えません</translation>
    </message>
    <message>
        <source>a name cannot hold a folder separator</source>
        <translation>名前にフォルダの区切り文字は使えません</translation>
    </message>
    <message>
        <source>the name is too long</source>
        <translation>名前が長すぎます</translation>
    </message>
    <message>
        <source>a file of that name exists</source>
        <translation>その名前のファイルがあります</translation>
    </message>
    <message>
        <source>%1 was not renamed: %2.</source>
        <translation>%1 の名前は変更されませんでした: %2。</translation>
    </message>
    <message>
        <source>Colour profile</source>
        <translation>カラープロファイル</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>メタデータ</translation>
    </message>
    <message>
        <source>Not read: it took too long</source>
        <translation>読み取りを中止しました: 時間がかかりすぎます</translation>
    </message>
    <message>
        <source>Sort Date Taken</source>
        <translation>撮影日時で並べ替え</translation>
    </message>
    <message>
        <source>Sort by the dates the pictures were taken, as the camera recorded them</source>
        <translation>カメラが記録した撮影日時で並べ替え</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>Move to Folder...</source>
        <translation>フォルダーへ移動...</translation>
    </message>
    <message>
        <source>Copy to Folder...</source>
        <translation>フォルダーへコピー...</translation>
    </message>
    <message>
        <source>Move to Folder</source>
        <translation>フォルダーへ移動</translation>
    </message>
    <message>
        <source>Copy to Folder</source>
        <translation>フォルダーへコピー</translation>
    </message>
    <message>
        <source>Moving files...</source>
        <translation>ファイルを移動しています...</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>ファイルをコピーしています...</translation>
    </message>
    <message>
        <source>Putting files back...</source>
        <translation>ファイルを元に戻しています...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>%1 was not moved: %2.</source>
        <translation>%1 は移動されませんでした: %2。</translation>
    </message>
    <message>
        <source>%1 was not copied: %2.</source>
        <translation>%1 はコピーされませんでした: %2。</translation>
    </message>
    <message>
        <source>Files skipped, their names being taken there: %1.</source>
        <translation>同じ名前のファイルがあるため飛ばしたファイル: %1。</translation>
    </message>
    <message>
        <source>Other files not done: %1.</source>
        <translation>ほかに処理できなかったファイル: %1。</translation>
    </message>
    <message>
        <source>it has changed since</source>
        <translation>その後に変更されています</translation>
    </message>
    <message>
        <source>it could not be removed</source>
        <translation>削除できませんでした</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>やり直す</translation>
    </message>
    <message>
        <source>Rotate Left and Save</source>
        <translation>左に回転して保存</translation>
    </message>
    <message>
        <source>Rotate Right and Save</source>
        <translation>右に回転して保存</translation>
    </message>
    <message>
        <source>Flip and Save</source>
        <translation>左右反転して保存</translation>
    </message>
    <message>
        <source>Trim the Edge?</source>
        <translation>端を切り詰めますか?</translation>
    </message>
    <message>
        <source>A JPEG picture whose size is not a whole number of its blocks can only be turned without a loss when its right or bottom edge, less than one block (8 or 16 pixels), is trimmed. Trim it?</source>
        <translation>サイズがブロックの整数倍でない JPEG 画像は、右端または下端の 1 ブロック (8 または 16 ピクセル) 未満を切り詰めた場合にのみ劣化なしで回転できます。切り詰めますか?</translation>
    </message>
    <message>
        <source>Turning pictures...</source>
        <translation>画像を回転しています...</translation>
    </message>
    <message>
        <source>%1 was not turned: %2.</source>
        <translation>%1 は回転されませんでした: %2。</translation>
    </message>
    <message>
        <source>Renaming files...</source>
        <translation>ファイルの名前を変更しています...</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>形式</translation>
    </message>
    <message>
        <source>Pinned Folders</source>
        <translation>ピン留めしたフォルダー</translation>
    </message>
    <message>
        <source>Pinned Folders...</source>
        <translation>ピン留めしたフォルダー...</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>選ぶ...</translation>
    </message>
    <message>
        <source>RAW draft, developing</source>
        <translation>RAW 仮現像、現像中</translation>
    </message>
    <message>
        <source>its original is no longer kept</source>
        <translation>元の内容はもう保存されていません</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>タグ</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>値</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>no path was given</source>
        <translation>パスが指定されていません</translation>
    </message>
    <message>
        <source>no such file or folder</source>
        <translation>そのようなファイルやフォルダはありません</translation>
    </message>
    <message>
        <source>not a file or folder</source>
        <translation>ファイルでもフォルダでもありません</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>Cannot open &quot;%1&quot;: %2</source>
        <translation>"%1" を開けません: %2</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings were not read: %1 is not a regular file, and they will not be saved there.</source>
        <translation>設定を読み込みませんでした: %1 は通常のファイルではないため、ここには保存しません。</translation>
    </message>
    <message>
        <source>The settings were not read: %1 is larger than %2 KB, too large for a settings file, and will not be saved over.</source>
        <translation>設定を読み込みませんでした: %1 は %2 KB を超え、設定ファイルとしては大きすぎるため、上書きしません。</translation>
    </message>
    <message>
        <source>The settings were not read: %1 could not be read.</source>
        <translation>設定を読み込みませんでした: %1 を読み取れませんでした。</translation>
    </message>
</context>
<context>
    <name>DesktopTrash</name>
    <message>
        <source>it is on another file system, which has no trash of its own here</source>
        <translation>別のファイルシステムにあり、そこにはゴミ箱がありません</translation>
    </message>
    <message>
        <source>the trash holds another file under its name now</source>
        <translation>ゴミ箱のその名前には今は別のファイルがあります</translation>
    </message>
    <message>
        <source>another file has taken its path</source>
        <translation>別のファイルがそのパスを使っています</translation>
    </message>
    <message>
        <source>it cannot be moved back</source>
        <translation>元に戻せません</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>ファイルがありません</translation>
    </message>
    <message>
        <source>it is no longer in the trash</source>
        <translation>ごみ箱にもうありません</translation>
    </message>
    <message>
        <source>its entry in the trash cannot be written: %1</source>
        <translation>ごみ箱の情報ファイルを書けません: %1</translation>
    </message>
    <message>
        <source>its folder is gone</source>
        <translation>元のフォルダがありません</translation>
    </message>
    <message>
        <source>no space left</source>
        <translation>空き容量がありません</translation>
    </message>
    <message>
        <source>no trash can be made at %1: %2</source>
        <translation>%1 にごみ箱を作れません: %2</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>ファイルシステムが読み取り専用です</translation>
    </message>
    <message>
        <source>the system's trash refused it</source>
        <translation>システムのごみ箱が受け付けませんでした</translation>
    </message>
    <message>
        <source>the trash at %1 is not a folder of the user's own</source>
        <translation>%1 のごみ箱はユーザー自身のフォルダではありません</translation>
    </message>
    <message>
        <source>the trash holds too many files of this name</source>
        <translation>ごみ箱に同じ名前のファイルが多すぎます</translation>
    </message>
    <message>
        <source>this system has no trash of this kind</source>
        <translation>このシステムではごみ箱を使えません</translation>
    </message>
</context>
<context>
    <name>FolderChoice</name>
    <message>
        <source>Add a number to the new file's name</source>
        <translation>新しいファイルの名前に番号を付ける</translation>
    </message>
    <message>
        <source>Skip the file</source>
        <translation>そのファイルを飛ばす</translation>
    </message>
    <message>
        <source>Other Folder...</source>
        <translation>ほかのフォルダー...</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>フォルダー:</translation>
    </message>
    <message>
        <source>Where a file of the same name is there already:</source>
        <translation>同じ名前のファイルがすでにあるとき:</translation>
    </message>
</context>
<context>
    <name>FileTransfer</name>
    <message>
        <source>it does not exist</source>
        <translation>存在しません</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>アクセスが拒否されました</translation>
    </message>
    <message>
        <source>the file system is read-only</source>
        <translation>ファイルシステムが読み取り専用です</translation>
    </message>
    <message>
        <source>no space left</source>
        <translation>空き容量がありません</translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>フォルダー %1 は存在しません</translation>
    </message>
    <message>
        <source>the copy did not match the original</source>
        <translation>コピーが元のファイルと一致しませんでした</translation>
    </message>
    <message>
        <source>the original could not be removed: %1</source>
        <translation>元のファイルを削除できませんでした: %1</translation>
    </message>
    <message>
        <source>another file has taken its place</source>
        <translation>別のファイルがその場所を使っています</translation>
    </message>
    <message>
        <source>it could not be written</source>
        <translation>書き込めませんでした</translation>
    </message>
    <message>
        <source>it changed while it was copied</source>
        <translation>コピー中に変更されました</translation>
    </message>
    <message>
        <source>it changed while it was moved: it stays, and its copy is kept as %1</source>
        <translation>移動中に変更されました: 元のファイルは残し、コピーを %1 として保存しました</translation>
    </message>
</context>
<context>
    <name>LosslessTurn</name>
    <message>
        <source>it is not a JPEG picture that can be read</source>
        <translation>読み込める JPEG 画像ではありません</translation>
    </message>
    <message>
        <source>it is too large</source>
        <translation>大きすぎます</translation>
    </message>
    <message>
        <source>its size is not a whole number of blocks: turning it would trim its edge</source>
        <translation>サイズがブロックの整数倍ではないため、回転すると端が切り詰められます</translation>
    </message>
    <message>
        <source>only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss</source>
        <translation>回転して保存できるのは JPEG、TIFF、PNG、BMP、可逆 WebP 画像だけです (劣化する再エンコードは行いません)</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>it cannot be written</source>
        <translation>書き込めません</translation>
    </message>
    <message>
        <source>a file of several pages is not turned</source>
        <translation>複数ページのファイルは回転しません</translation>
    </message>
    <message>
        <source>it is not a TIFF picture that can be read</source>
        <translation>読み込める TIFF 画像ではありません</translation>
    </message>
    <message>
        <source>it is not a WebP picture that can be read</source>
        <translation>読み込める WebP 画像ではありません</translation>
    </message>
    <message>
        <source>an animation is not turned</source>
        <translation>アニメーションは回転しません</translation>
    </message>
    <message>
        <source>a BMP of this kind is not turned</source>
        <translation>この種類の BMP は回転しません</translation>
    </message>
    <message>
        <source>it is damaged</source>
        <translation>破損しています</translation>
    </message>
    <message>
        <source>it is not a BMP picture that can be read</source>
        <translation>読み込める BMP 画像ではありません</translation>
    </message>
    <message>
        <source>it is not a PNG picture that can be read</source>
        <translation>読み込める PNG 画像ではありません</translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>its orientation is not recorded as a TIFF records it</source>
        <translation>向きが TIFF の形式どおりに記録されていません</translation>
    </message>
    <message>
        <source>the places of the other pictures it holds (MPF) cannot be kept</source>
        <translation>含まれている他の画像 (MPF) の位置を保てません</translation>
    </message>
    <message>
        <source>turned, it would take %1 bytes more than it does</source>
        <translation>回転すると %1 バイト大きくなります</translation>
    </message>
</context>
<context>
    <name>PatternRename</name>
    <message>
        <source>New names (# is a counter, ### counts 001, 002, ...):</source>
        <translation>新しい名前 (# は連番、### は 001、002、... と数えます):</translation>
    </message>
</context>
<context>
    <name>KeptOriginal</name>
    <message>
        <source>its original could not be kept for an undo: %1</source>
        <translation>取り消しのために元の内容を保存できませんでした: %1</translation>
    </message>
    <message>
        <source>others may write into the folder %1</source>
        <translation>フォルダー %1 は他のユーザーが書き込めます</translation>
    </message>
    <message>
        <source>the folder %1 cannot be opened: %2</source>
        <translation>フォルダー %1 を開けません: %2</translation>
    </message>
    <message>
        <source>the folder %1 cannot be written</source>
        <translation>フォルダー %1 に書き込めません</translation>
    </message>
    <message>
        <source>the folder %1 is not the user's own</source>
        <translation>フォルダー %1 はこのユーザーのものではありません</translation>
    </message>
    <message>
        <source>the user's cache folder cannot be written</source>
        <translation>ユーザーのキャッシュフォルダーに書き込めません</translation>
    </message>
</context>
</TS>
