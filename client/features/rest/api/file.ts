// File endpoints live with the upload steps; re-exported here so every endpoint family has its module.
export { getUploadSign, uploadOSS, uploadFile } from '../upload';
