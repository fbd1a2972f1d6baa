// What a preparation step hands to the send: the message's format and content, the files to upload, and the
// local copy to show meanwhile. The chat view adds the title.
import type { Upload } from './media-send';

export interface PreparedMedia {
  format: number;
  content: string;
  uploads: Upload[];
  localCopy?: string;
}
