#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "LibavMessages.h"
#include "TargetFile.h"
#include "VideoSinks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace omx::viewer::video {
namespace {

// A video or animated image through libavformat and libavcodec. H.264 and
// VP9 take yuv420p, converted by libswscale; GIF takes palette pictures from
// libavfilter: a first pass over every frame makes one palette
// (palettegen), and the second maps each frame onto it (paletteuse), so
// that no frame has to be held meanwhile.
class LibavSink : public VideoWriter::Sink {
public:
  explicit LibavSink(VideoWriter::Format format) : format_(format) {}

  ~LibavSink() override {
    sws_freeContext(scaler_);
    avfilter_graph_free(&graph_);
    av_frame_free(&palette_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (container_) {
      closeFile();
      avformat_free_context(container_);
    }
    file_.discard();
  }

  bool open(const QString& path, const QSize& size, int fps, QString* error) override {
    QString reason;
    if (!file_.prepare(path, &reason)) {
      *error = QString("Cannot write '%1': %2").arg(path, reason);
      return false;
    }
    size_ = VideoWriter::encodedSize(format_, size);
    fps_ = fps;
    const QByteArray writePath = QFile::encodeName(file_.writePath());
    const char* muxer = format_ == VideoWriter::Format::Mp4    ? "mp4"
                        : format_ == VideoWriter::Format::WebM ? "webm"
                                                               : "gif";
    int status = avformat_alloc_output_context2(&container_, nullptr, muxer, writePath.constData());
    if (status < 0)
      return fail(error, QString("FFmpeg has no %1 writer: %2").arg(muxer, libavReason(status)));

    const AVCodec* encoder = findEncoder();
    if (!encoder)
      return fail(error, QString("FFmpeg's libavcodec has no %1 encoder").arg(encoderName()));
    AVStream* stream = avformat_new_stream(container_, nullptr);
    codec_ = avcodec_alloc_context3(encoder);
    packet_ = av_packet_alloc();
    if (!stream || !codec_ || !packet_)
      return fail(error, "Out of memory for the encoder");
    codec_->width = size_.width();
    codec_->height = size_.height();
    codec_->time_base = AVRational{1, fps};
    codec_->framerate = AVRational{fps, 1};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    // As many threads as the encoder finds useful.
    codec_->thread_count = 0;
    AVDictionary* options = nullptr;
    if (format_ == VideoWriter::Format::Gif) {
      codec_->pix_fmt = AV_PIX_FMT_PAL8;
    } else {
      codec_->pix_fmt = AV_PIX_FMT_YUV420P;
      // What libswscale's conversion produces: BT.601, limited range.
      codec_->color_range = AVCOL_RANGE_MPEG;
      codec_->colorspace = AVCOL_SPC_SMPTE170M;
      codec_->color_primaries = AVCOL_PRI_SMPTE170M;
      codec_->color_trc = AVCOL_TRC_SMPTE170M;
      codec_->gop_size = 2 * fps;
      if (format_ == VideoWriter::Format::Mp4) {
        av_dict_set(&options, "preset", "fast", 0);
        av_dict_set(&options, "crf", "20", 0);
      } else {
        // Constant quality, and a speed setting that keeps an export
        // from taking many times the video's length.
        av_dict_set(&options, "crf", "32", 0);
        av_dict_set(&options, "b", "0", 0);
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
      }
    }
    if (container_->oformat->flags & AVFMT_GLOBALHEADER)
      codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    {
      // libx264 reports a failed allocation at start on standard error
      // only, before FFmpeg's log reaches it: the message takes it from there.
      const StandardErrorCapture capture;
      status = avcodec_open2(codec_, encoder, &options);
    }
    av_dict_free(&options);
    if (status < 0)
      return fail(error, QString("Cannot start the %1 encoder for frames of %2: %3")
                             .arg(encoderName(), sizeText(size_), libavReason(status)));
    status = avcodec_parameters_from_context(stream->codecpar, codec_);
    if (status < 0)
      return fail(error, QString("Cannot set up the %1 stream: %2").arg(muxer, libavReason(status)));
    stream->time_base = codec_->time_base;
    stream->avg_frame_rate = codec_->framerate;
    stream_ = stream;

    if (format_ == VideoWriter::Format::Gif) {
      if (!makePaletteGraph(error))
        return false;
    } else {
      frame_ = av_frame_alloc();
      if (!frame_)
        return fail(error, "Out of memory for the frames");
      frame_->format = codec_->pix_fmt;
      frame_->width = size_.width();
      frame_->height = size_.height();
      status = av_frame_get_buffer(frame_, 0);
      scaler_ = sws_getContext(size_.width(), size_.height(), AV_PIX_FMT_RGB32, size_.width(),
                               size_.height(), AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                               nullptr);
      if (status < 0)
        return fail(error, QString("Cannot hold a frame of %1: %2").arg(sizeText(size_), libavReason(status)));
      if (!scaler_)
        return fail(error, QString("Cannot set up the colour conversion of frames of %1").arg(sizeText(size_)));
    }

    status = avio_open(&container_->pb, writePath.constData(), AVIO_FLAG_WRITE);
    if (status < 0)
      return fail(error, QString("Cannot write '%1': %2").arg(file_.target(), libavReason(status)));
    status = avformat_write_header(container_, nullptr);
    if (status < 0)
      return fail(error, writeError(status));
    headerWritten_ = true;
    return true;
  }

  bool needsFirstPass() const override { return format_ == VideoWriter::Format::Gif; }

  bool addFirstPassFrame(const QImage& picture, QString* error) override {
    if (!paletteSource_)
      return fail(error, "The GIF palette is made already");
    return push(paletteSource_, picture, error);
  }

  bool write(const QImage& picture, QString* error) override {
    if (format_ == VideoWriter::Format::Gif) {
      if (paletteSource_ && !makeMappingGraph(error))
        return false;
      // The palette goes along with every frame, so that the two inputs of
      // paletteuse stay in step.
      AVFrame* palette = av_frame_clone(palette_);
      if (!palette)
        return fail(error, "Out of memory for the frames");
      palette->pts = pts_;
      const int status = av_buffersrc_add_frame(paletteInput_, palette);
      av_frame_free(&palette);
      if (status < 0)
        return fail(error, QString("Cannot map a frame onto the GIF palette: %1").arg(libavReason(status)));
      if (!push(source_, picture, error))
        return false;
      return drainGraph(error);
    }
    int status = av_frame_make_writable(frame_);
    if (status < 0)
      return fail(error, QString("Cannot convert a frame: %1").arg(libavReason(status)));
    const uint8_t* planes[1] = {picture.constBits()};
    const int strides[1] = {static_cast<int>(picture.bytesPerLine())};
    // Reading only size_ of the picture drops an odd last row or column.
    sws_scale(scaler_, planes, strides, 0, size_.height(), frame_->data, frame_->linesize);
    frame_->pts = pts_++;
    return encode(frame_, error);
  }

  bool finish(QStringList* written, QString* error) override {
    if (format_ == VideoWriter::Format::Gif) {
      if (paletteSource_ && !makeMappingGraph(error))
        return false;
      int status = av_buffersrc_add_frame(source_, nullptr);
      if (status >= 0)
        status = av_buffersrc_add_frame(paletteInput_, nullptr);
      if (status < 0)
        return fail(error, QString("Cannot map a frame onto the GIF palette: %1").arg(libavReason(status)));
      if (!drainGraph(error))
        return false;
    }
    if (!encode(nullptr, error))
      return false;
    headerWritten_ = false;
    int status = av_write_trailer(container_);
    if (status < 0)
      return fail(error, writeError(status));
    status = avio_closep(&container_->pb);
    if (status < 0)
      return fail(error, writeError(status));
    QString reason;
    if (!file_.commit(&reason)) {
      *error = QString("Cannot write '%1': %2").arg(file_.target(), reason);
      return false;
    }
    written->append(file_.target());
    return true;
  }

private:
  const AVCodec* findEncoder() const {
    switch (format_) {
    case VideoWriter::Format::Mp4: {
      const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
      return x264 ? x264 : avcodec_find_encoder(AV_CODEC_ID_H264);
    }
    case VideoWriter::Format::WebM: {
      const AVCodec* vpx = avcodec_find_encoder_by_name("libvpx-vp9");
      return vpx ? vpx : avcodec_find_encoder(AV_CODEC_ID_VP9);
    }
    default:
      return avcodec_find_encoder(AV_CODEC_ID_GIF);
    }
  }

  QString encoderName() const {
    return format_ == VideoWriter::Format::Mp4    ? "H.264"
           : format_ == VideoWriter::Format::WebM ? "VP9"
                                                  : "GIF";
  }

  QString writeError(int status) const {
    // The byte layer keeps the system's reason when the muxer reports only
    // that something failed.
    const int reason = container_ && container_->pb && container_->pb->error < 0
                           ? container_->pb->error
                           : status;
    return QString("Cannot write '%1': %2").arg(file_.target(), libavReason(reason));
  }

  // Records the reason and removes what was written.
  bool fail(QString* error, const QString& message) {
    *error = message;
    closeFile();
    file_.discard();
    return false;
  }

  // Closes the output of a file that will not be finished. A muxer that
  // has started keeps packets of its own until its trailer (the GIF muxer
  // holds one back to learn its delay): the trailer frees them, into the
  // file that is removed after.
  void closeFile() {
    if (!container_)
      return;
    if (headerWritten_) {
      headerWritten_ = false;
      av_write_trailer(container_);
    }
    if (container_->pb)
      avio_closep(&container_->pb);
  }

  // A source of pictures of that size for a filter graph.
  int makeSource(AVFilterContext** source, const char* name, const QSize& size) {
    const QByteArray arguments = QString("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=1/1")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(static_cast<int>(AV_PIX_FMT_RGB32))
                                     .arg(fps_)
                                     .toLatin1();
    return avfilter_graph_create_filter(source, avfilter_get_by_name("buffer"), name,
                                        arguments.constData(), nullptr, graph_);
  }

  // Links the graph's named sources and its sink through description.
  int parseGraph(const char* description, std::initializer_list<std::pair<const char*, AVFilterContext*>> sources) {
    AVFilterInOut* outputs = nullptr;
    for (auto it = std::rbegin(sources); it != std::rend(sources); ++it) {
      AVFilterInOut* output = avfilter_inout_alloc();
      if (!output) {
        avfilter_inout_free(&outputs);
        return AVERROR(ENOMEM);
      }
      output->name = av_strdup(it->first);
      output->filter_ctx = it->second;
      output->next = outputs;
      outputs = output;
    }
    AVFilterInOut* inputs = avfilter_inout_alloc();
    int status = AVERROR(ENOMEM);
    if (inputs) {
      inputs->name = av_strdup("out");
      inputs->filter_ctx = sink_;
      status = avfilter_graph_parse_ptr(graph_, description, &inputs, &outputs, nullptr);
      if (status >= 0)
        status = avfilter_graph_config(graph_, nullptr);
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return status;
  }

  int makeSink(AVPixelFormat format) {
    int status = avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, graph_);
    if (status >= 0) {
      const int formats[] = {format, AV_PIX_FMT_NONE};
      status = av_opt_set_int_list(sink_, "pix_fmts", formats, AV_PIX_FMT_NONE,
                                   AV_OPT_SEARCH_CHILDREN);
    }
    return status;
  }

  // The first pass: every frame into palettegen, which gives the palette
  // at the end. Holds no frame.
  bool makePaletteGraph(QString* error) {
    graph_ = avfilter_graph_alloc();
    if (!graph_)
      return fail(error, "Out of memory for the GIF palette");
    int status = makeSource(&paletteSource_, "in", size_);
    if (status >= 0)
      status = makeSink(AV_PIX_FMT_RGB32);
    if (status >= 0)
      status = parseGraph("palettegen", {{"in", paletteSource_}});
    if (status < 0)
      return fail(error, QString("Cannot set up the GIF palette: %1").arg(libavReason(status)));
    return true;
  }

  // Ends the first pass, takes its palette and sets up the second: each
  // frame mapped onto the palette by paletteuse.
  bool makeMappingGraph(QString* error) {
    int status = av_buffersrc_add_frame(paletteSource_, nullptr);
    paletteSource_ = nullptr;
    palette_ = av_frame_alloc();
    if (status >= 0 && !palette_)
      status = AVERROR(ENOMEM);
    if (status >= 0)
      status = av_buffersink_get_frame(sink_, palette_);
    if (status < 0)
      return fail(error, QString("Cannot make the GIF palette: %1").arg(libavReason(status)));
    avfilter_graph_free(&graph_);
    sink_ = nullptr;
    graph_ = avfilter_graph_alloc();
    if (!graph_)
      return fail(error, "Out of memory for the GIF palette");
    status = makeSource(&source_, "in", size_);
    if (status >= 0)
      status = makeSource(&paletteInput_, "palette", QSize(palette_->width, palette_->height));
    if (status >= 0)
      status = makeSink(AV_PIX_FMT_PAL8);
    if (status >= 0)
      status = parseGraph("[in][palette]paletteuse", {{"in", source_}, {"palette", paletteInput_}});
    if (status < 0)
      return fail(error, QString("Cannot set up the GIF palette: %1").arg(libavReason(status)));
    return true;
  }

  // Gives a copy of picture to a graph source.
  bool push(AVFilterContext* source, const QImage& picture, QString* error) {
    AVFrame* frame = av_frame_alloc();
    if (!frame)
      return fail(error, "Out of memory for the frames");
    frame->format = AV_PIX_FMT_RGB32;
    frame->width = size_.width();
    frame->height = size_.height();
    int status = av_frame_get_buffer(frame, 0);
    if (status >= 0) {
      for (int y = 0; y < size_.height(); ++y)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    picture.constScanLine(y), static_cast<std::size_t>(size_.width()) * 4);
      frame->pts = source == paletteSource_ ? firstPassPts_++ : pts_++;
      // The graph takes the frame's reference.
      status = av_buffersrc_add_frame(source, frame);
    }
    av_frame_free(&frame);
    if (status < 0)
      return fail(error, QString("Cannot pass a frame to the GIF palette: %1").arg(libavReason(status)));
    return true;
  }

  // Encodes every picture the palette graph has ready.
  bool drainGraph(QString* error) {
    AVFrame* mapped = av_frame_alloc();
    if (!mapped)
      return fail(error, "Out of memory for the frames");
    bool ok = true;
    for (;;) {
      const int status = av_buffersink_get_frame(sink_, mapped);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
        break;
      if (status < 0) {
        ok = fail(error, QString("Cannot map a frame onto the GIF palette: %1").arg(libavReason(status)));
        break;
      }
      ok = encode(mapped, error);
      av_frame_unref(mapped);
      if (!ok)
        break;
    }
    av_frame_free(&mapped);
    return ok;
  }

  // Sends frame (null: the end) to the encoder and writes what comes out.
  bool encode(const AVFrame* frame, QString* error) {
    int status = avcodec_send_frame(codec_, frame);
    if (status < 0)
      return fail(error, QString("The %1 encoder failed: %2").arg(encoderName(), libavReason(status)));
    for (;;) {
      status = avcodec_receive_packet(codec_, packet_);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
        return true;
      if (status < 0)
        return fail(error, QString("The %1 encoder failed: %2").arg(encoderName(), libavReason(status)));
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      status = av_interleaved_write_frame(container_, packet_);
      if (status < 0)
        return fail(error, writeError(status));
    }
  }

  VideoWriter::Format format_;
  TargetFile file_;
  QSize size_;
  int fps_ = 25;
  int64_t pts_ = 0;
  AVFormatContext* container_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr; // owned by the container
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* paletteSource_ = nullptr; // first pass; owned by the graph
  AVFilterContext* source_ = nullptr;        // second pass; owned by the graph
  AVFilterContext* paletteInput_ = nullptr;  // second pass; owned by the graph
  AVFilterContext* sink_ = nullptr;          // owned by the graph
  AVFrame* palette_ = nullptr;
  int64_t firstPassPts_ = 0;
  bool headerWritten_ = false; // and no trailer yet
};

} // namespace

std::unique_ptr<VideoWriter::Sink> makeLibavSink(VideoWriter::Format format) {
  return std::make_unique<LibavSink>(format);
}

} // namespace omx::viewer::video
