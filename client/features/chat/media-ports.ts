// The media send wired to this window: the chat send ports plus the object store and the local media copies.
import { ChatappendixService } from '@/core/db';
import { guid } from '@/core/media/keys';
import { chatMediaUrl } from '@/core/view/media-address';
import type { MediaPorts } from '@/core/media/media-send';
import type { Me } from '@/core/send';
import { uploadFile } from '@/features/rest/upload';
import { siteinfo } from '@/config/siteinfo';
import { chatPorts } from './chat-ports';

export function mediaPorts(me: Me): MediaPorts {
  return {
    ...chatPorts(),
    bucket: siteinfo.chatSpaceBucket,
    uploadFile: (bucket, file, key, onProgress) => uploadFile(bucket, file, key, undefined, onProgress),
    async isStored(key) {
      // A refused or failed look-up says nothing about the file: only a 404 counts as missing.
      const answer = await fetch(chatMediaUrl(key), { method: 'HEAD' }).catch(() => null);
      return answer?.status !== 404;
    },
    async insertFile(content) {
      const [row] = await ChatappendixService.insert([{ content, uuid: guid() }]);
      return row ? Number(row.id) : -1;
    },
  };
}
