// The motion-blur trail of an object: fading ghost images of its frame at earlier positions.
#pragma once

#include <deque>

#include <boost/shared_ptr.hpp>

class frame;

class blur_info
{
  public:
	// The most images a trail keeps: a fade of 0 or less never lets an image
	// go, and the trail would otherwise grow by its granularity every cycle.
	static const std::size_t max_frames = 256;

	struct blur_frame {
		const frame* frame_ptr;
		// Keeps what owns the frame (the object's type) alive as long as the
		// image: a trail outlives its object when a copy shares it.
		boost::shared_ptr<const void> frame_owner;
		int time_in_frame;
		double x, y;
		bool face_right, upside_down;
		float rotate;
		double alpha;
	};

	blur_info(double alpha, double fade, int granularity);

	// One cycle: every image fades, the faded-out front ones go, and the
	// granularity's worth of new images is added between the two positions.
	void next_frame(int start_x, int start_y, int end_x, int end_y, const frame* f,
	                const boost::shared_ptr<const void>& frame_owner, int time_in_frame, bool facing,
	                bool upside_down, float rotate);
	// Oldest first, each image's alpha times the current colour's.
	void draw() const;
	bool destroyed() const { return granularity_ == 0 && frames_.empty(); }

	// Takes the parameters of another trail, keeping the stored images.
	void copy_settings(const blur_info& o);

	double start_alpha() const { return start_alpha_; }
	double fade() const { return fade_; }
	int granularity() const { return granularity_; }
	const std::deque<blur_frame>& frames() const { return frames_; }

  private:
	double start_alpha_;
	double fade_;
	int granularity_;
	std::deque<blur_frame> frames_;
};

typedef boost::shared_ptr<blur_info> blur_info_ptr;
