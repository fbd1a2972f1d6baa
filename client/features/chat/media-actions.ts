// What the chat view does with media: pictures, videos and files from the pickers, a paste or a drop; voice
// clips; locations; stickers. Each is checked, prepared, echoed, uploaded and sent; errors are shown as toasts.
import type { ComputedRef } from 'vue';
import { ElLoading, ElMessage } from 'element-plus';
import 'element-plus/es/components/loading/style/css';
import 'element-plus/es/components/message/style/css';
import type { Row } from '@/core/db';
import { EMPTY_FILE_TEXT, mediaKindOf, sizeRefusal, type MediaKind } from '@/core/media/limits';
import { echoMedia, resendMedia, sendMedia, uploadAndSend, type MediaMessage } from '@/core/media/media-send';
import type { PreparedMedia } from '@/core/media/prepared';
import { locationContent, stickerContent } from '@/core/media/content';
import { prepareFile, prepareVoice } from '@/core/media/file';
import { preparePicture } from '@/core/media/picture';
import { prepareVideo } from '@/core/media/video';
import { snapshotKey } from '@/core/media/keys';
import { drawLocationSnapshot } from '@/core/media/snapshot';
import { mapSite } from '@/features/rest/map-site';
import { toWav, VOICE_TEXT, type VoiceClip } from '@/core/media/voice-recorder';
import { buildTitle, sendMessage, type ChatTarget, type Me, type OutgoingRow } from '@/core/send';
import type { ViewMessage } from '@/core/view/types';
import { siteinfo } from '@/config/siteinfo';
import { uploadFile } from '@/features/rest/upload';
import { mediaPorts } from './media-ports';
import { Format } from '@/core/protocol/codes';

interface MediaActionsContext {
  me: ComputedRef<Me>;
  target: () => ChatTarget;
  show: (row: OutgoingRow | Row, reset?: number) => void;
}

export function useMediaActions({ me, target, show }: MediaActionsContext) {
  const ports = () => mediaPorts(me.value);
  const title = () => buildTitle(target().chataction, { userName: me.value.name });
  const message = (p: PreparedMedia): MediaMessage => ({
    draft: { content: p.content, format: p.format, title: title() },
    uploads: p.uploads,
    localCopy: p.localCopy,
  });
  const report = (result: { error?: string }) => result.error && ElMessage.error(result.error);

  async function busy<T>(text: string, work: () => Promise<T>): Promise<T> {
    const overlay = ElLoading.service({ fullscreen: true, text });
    try {
      return await work();
    } finally {
      overlay.close();
    }
  }

  // Pictures being prepared: a text sent meanwhile (a screenshot's caption) is echoed after them, in the order
  // the user sent them.
  let picturesEchoed: Promise<unknown> = Promise.resolve();

  /** Resolves once the pictures sent so far are echoed. */
  const afterPictureEchoes = () => picturesEchoed.catch(() => undefined);

  /** Pictures: all are checked, prepared and echoed first, then uploaded and sent one by one, in order. */
  async function sendPictures(files: File[]) {
    const refusal = sizeRefusal(files, 'picture', siteinfo);
    if (refusal) return void ElMessage.error(refusal);
    const echoing = busy('处理图片压缩...', async () => {
      const rows: OutgoingRow[] = [];
      for (const file of files) {
        const prepared = await preparePicture(file, siteinfo.chatSpaceBucket).catch(() => null);
        if (!prepared) {
          ElMessage.error(`图片无法读取：${file.name}`);
          continue;
        }
        const row = await echoMedia(ports(), target(), me.value, message(prepared), show);
        if (row && !target().removed) rows.push(row);
      }
      return rows;
    });
    picturesEchoed = echoing;
    const echoed = await echoing;
    for (const row of echoed) report(await uploadAndSend(ports(), target(), row, show));
  }

  async function sendVideo(file: File): Promise<void> {
    const refusal = sizeRefusal([file], 'video', siteinfo);
    if (refusal) return void ElMessage.error(refusal);
    const prepared = await busy('处理视频封面...', () => prepareVideo(file, siteinfo.chatSpaceBucket).catch(() => null));
    // A video the page cannot play still reaches the peer, as a file.
    if (!prepared) return sendFile(file, true);
    report(await sendMedia(ports(), target(), me.value, message(prepared), show));
  }

  async function sendFile(file: File, asFile = false): Promise<void> {
    const kind = asFile ? 'file' : mediaKindOf(file);
    if (kind === 'picture') return sendPictures([file]);
    if (kind === 'video') return sendVideo(file);
    const refusal = sizeRefusal([file], 'file', siteinfo);
    if (refusal) return void ElMessage.error(refusal);
    if (file.size === 0) return void ElMessage.error(EMPTY_FILE_TEXT);
    report(await sendMedia(ports(), target(), me.value, message(prepareFile(file, siteinfo.chatSpaceBucket)), show));
  }

  /** Files from a picker: the picture picker sends pictures, the others go by each file's own kind. */
  async function sendFiles(files: File[], via: MediaKind) {
    if (!files.length) return;
    if (via === 'picture') {
      const other = files.find((f) => mediaKindOf(f) !== 'picture');
      if (other) return void ElMessage.error(`不支持的图片格式：${other.name}`);
      return sendPictures(files);
    }
    for (const file of files) await sendFile(file);
  }

  async function sendVoice(clip: VoiceClip) {
    const overlay = ElLoading.service({ fullscreen: true, text: VOICE_TEXT.sending });
    let result;
    try {
      const wav = await toWav(clip.blob);
      result = await sendMedia(ports(), target(), me.value, message(prepareVoice(wav, clip.length, siteinfo.chatSpaceBucket)), show);
    } catch {
      result = { ok: false };
    } finally {
      overlay.close();
    }
    if (!result.ok && !target().removed) ElMessage.error(VOICE_TEXT.sendFailed);
  }

  /** A location: the snapshot is uploaded first; without it the message goes with an empty picture. */
  async function sendLocation(point: { lat: number; lng: number }, address: string) {
    const content = await busy('地图处理中...', async () => {
      let image = '';
      try {
        const key = snapshotKey();
        const snapshot = await drawLocationSnapshot(address.trim() || '地图选点', point, mapSite().tiles);
        const answer = await uploadFile(siteinfo.chatSpaceBucket, snapshot, key);
        if ((answer as { code?: number }).code === 200) image = key;
      } catch {
        image = '';
      }
      return JSON.stringify(locationContent(point, address, image));
    });
    report(await sendMessage(ports(), target(), me.value, { content, format: Format.Location, title: title() }, show));
  }

  async function sendSticker(pack: { id: number }, item: { id: number; name?: string; type?: number }) {
    const content = JSON.stringify(stickerContent(pack, item));
    report(await sendMessage(ports(), target(), me.value, { content, format: Format.Sticker, title: title() }, show));
  }

  async function resend(m: ViewMessage) {
    report(await resendMedia(ports(), target(), m as OutgoingRow, show));
  }

  return { sendFiles, sendFile, sendPictures, sendVoice, sendLocation, sendSticker, resend, afterPictureEchoes };
}
