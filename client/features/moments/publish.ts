// Publishing: each picture (thumbnail first, then the full picture) or the video (poster first) is prepared and
// stored in the moment bucket; the post goes only when every upload went through.
import type { PictureContent, VideoContent } from '@/core/media/content';
import { preparePicture } from '@/core/media/picture';
import { prepareVideo } from '@/core/media/video';
import type { PreparedMedia } from '@/core/media/prepared';
import { buildPost, type Draft } from '@/core/moments';
import { postPubFz } from '@/features/rest/api/moments';
import { siteinfo } from '@/config/siteinfo';
import { uploadFile } from '@/features/rest/upload';

interface Attachments {
  pictures: File[];
  video: File | null;
}

async function upload(prepared: PreparedMedia): Promise<boolean> {
  for (const { file, key } of prepared.uploads) {
    const answer = (await uploadFile(siteinfo.momentSpaceBucket, file, key)) as { code?: number };
    if (answer?.code !== 200) return false;
  }
  return true;
}

/** Answers null when published, else the refusal to show ('' when the failure speaks for itself). */
export async function publish(draft: Omit<Draft, 'pictures' | 'video'>, files: Attachments): Promise<string | null> {
  const pictures: PictureContent[] = [];
  let video: VideoContent | null = null;
  // Checked before anything is uploaded, so a refused draft leaves nothing behind in storage.
  const planned = buildPost({ ...draft, pictures: files.pictures.map(() => ({}) as PictureContent), video: files.video ? ({} as VideoContent) : null });
  if ('error' in planned) return planned.error;
  if (draft.tab === 'media') {
    for (const file of files.pictures) {
      const prepared = await preparePicture(file, siteinfo.momentSpaceBucket);
      if (!(await upload(prepared))) return '';
      pictures.push(JSON.parse(prepared.content));
    }
    if (files.video) {
      const prepared = await prepareVideo(files.video, siteinfo.momentSpaceBucket);
      if (!(await upload(prepared))) return '';
      video = JSON.parse(prepared.content);
    }
  }
  const made = buildPost({ ...draft, pictures, video });
  if ('error' in made) return made.error;
  const answer = await postPubFz(made.post);
  return answer.code === 200 ? null : '';
}
